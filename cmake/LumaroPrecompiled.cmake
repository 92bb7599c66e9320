# Precompiled headers. Every record header pulls in the JSON library, and every view Qt's widgets;
# parsing them again for each file was most of a clean build's time. Off under ccache, which cannot
# cache compilations that use a precompiled header without extra settings.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(LUMARO_PCH_DEFAULT OFF)
else()
  set(LUMARO_PCH_DEFAULT ON)
endif()
option(LUMARO_PCH "Precompile the heaviest shared headers" ${LUMARO_PCH_DEFAULT})

set(LUMARO_PCH_STD <algorithm> <chrono> <filesystem> <functional> <map> <memory> <optional> <set> <string>
    <string_view> <unordered_map> <variant> <vector>)
set(LUMARO_PCH_CORE ${LUMARO_PCH_STD} <nlohmann/json.hpp>)
set(LUMARO_PCH_QTCORE ${LUMARO_PCH_CORE} <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtCore/QList>)
set(LUMARO_PCH_WIDGETS ${LUMARO_PCH_QTCORE} <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QLabel>
    <QtWidgets/QLayout>)
set(LUMARO_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# lumaro_precompile(<target> <list variable names...>)
function(lumaro_precompile target)
  if(NOT LUMARO_PCH OR NOT TARGET ${target})
    return()
  endif()
  set(headers)
  foreach(list IN LISTS ARGN)
    list(APPEND headers ${${list}})
  endforeach()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
