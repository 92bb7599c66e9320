# Every folder may include only the layers below it. Run as: cmake -DSOURCE_DIR=<repo> -P CheckIncludes.cmake
# Each rule: folder below Sources, then the include prefixes it may use. The first matching folder wins,
# so deeper folders come first.
set(rules
  "LumaroUI/Model|LumaroUI/Model,LumaroCore,Platform/System"
  "LumaroUI/Screen|LumaroUI/Screen"
  "LumaroUI|LumaroUI,LumaroCore,Platform/System"
  "LumaroCore|LumaroCore,Platform/System"
  "Platform/System|Platform/System"
  "Platform/Desktop|Platform/Desktop,Platform/System"
  "Lumaro|Lumaro,LumaroUI,LumaroCore,Platform/System,Platform/Desktop"
)
# Headers the model must never reach: it runs without widgets.
set(model_forbidden "QtWidgets|QtGui|QWidget|QApplication|QPainter|QPixmap")

file(GLOB_RECURSE files "${SOURCE_DIR}/Sources/*.h" "${SOURCE_DIR}/Sources/*.cpp")
set(failures 0)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${SOURCE_DIR}/Sources" "${file}")
  set(allowed "")
  set(folder "")
  foreach(rule IN LISTS rules)
    string(REPLACE "|" ";" parts "${rule}")
    string(REPLACE "," ";" parts "${parts}")
    list(GET parts 0 candidate)
    if(rel MATCHES "^${candidate}/" AND folder STREQUAL "")
      set(folder "${candidate}")
      list(SUBLIST parts 1 -1 allowed)
    endif()
  endforeach()
  if(folder STREQUAL "")
    message(SEND_ERROR "${rel}: in no known layer")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        if(target MATCHES "^${prefix}/")
          set(ok TRUE)
        endif()
      endforeach()
      # The model's folder lies inside LumaroUI; the model may not reach the views.
      if(folder STREQUAL "LumaroUI/Model" AND target MATCHES "^LumaroUI/" AND NOT target MATCHES "^LumaroUI/Model/")
        set(ok FALSE)
      endif()
      if(NOT ok)
        message(SEND_ERROR "${rel}: includes \"${target}\", outside what ${folder} may use")
        math(EXPR failures "${failures} + 1")
      endif()
    elseif(folder STREQUAL "LumaroUI/Model" AND line MATCHES "<(${model_forbidden})")
      message(SEND_ERROR "${rel}: the model includes a widget or drawing header: ${line}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) cross the layers")
endif()
list(LENGTH files count)
message(STATUS "includes of ${count} files follow the layers")
