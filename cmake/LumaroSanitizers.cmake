add_library(lumaro_sanitizers INTERFACE)
if(LUMARO_SANITIZE)
  target_compile_options(lumaro_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(lumaro_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
