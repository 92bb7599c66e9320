# Each library exports only its own folder. Headers are included by their path below Sources
# ("LumaroCore/Moving/Mover.h"), so every library gets an include root of its own in the build tree
# holding a link to its folder alone: a layer can only see the headers of the libraries it links.
function(lumaro_export_includes target folder)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/Sources/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
