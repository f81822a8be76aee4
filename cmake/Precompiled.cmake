# Precompiled headers. A file here reads some 90,000 lines of the standard library, 14,000 of the
# JSON library and, in the application and the tests, as many again of Qt and GoogleTest before its
# own first line: GCC's -ftime-report puts parsing at half to two-thirds of a file's compile time.
# With those headers read once per group of targets, the parsing of a file takes a fifth of that.
#
# zorvan_precompile(<target> <set>...): <target> compiles its files with the headers of the named
# sets already read: std (the standard library and the JSON library), qt (QtCore and QtGui),
# widgets (QtWidgets), test (GoogleTest), qttest (QtTest). Only headers that every file of the
# target may see belong here: they change no meaning, they are just read sooner. Qt's headers come
# only to targets on Qt, where its keywords (signals, slots, emit) are already in force.
#
# Targets that compile alike share one header (zorvan_apply_precompiled_headers). GCC refuses a
# header made with other code-generation options (optimisation, position-independent code,
# sanitizers) or other macros; -Winvalid-pch with -Werror turns that into a build failure, never
# into a silent slow build. ZORVAN_PCH_REPORT=ON lists, when configuring, whose header each
# target uses.
#
# ZORVAN_PCH=OFF compiles every file from its own includes, to check that each one names all it
# needs. Precompiled headers are for GCC builds only: a clang header records the times of the
# files it read, which a ccache hit in a new build folder would contradict.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  option(ZORVAN_PCH "Compile heavy targets with precompiled headers" ON)
else()
  option(ZORVAN_PCH "Compile heavy targets with precompiled headers" OFF)
endif()

set(ZORVAN_PCH_std
    <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <filesystem> <fstream> <functional>
    <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <system_error>
    <thread> <utility> <variant> <vector> <nlohmann/json.hpp>)
set(ZORVAN_PCH_qt
    <QByteArray> <QColor> <QCoreApplication> <QDateTime> <QEvent> <QFont> <QGuiApplication>
    <QImage> <QLocale> <QObject> <QPainter> <QPainterPath> <QPalette> <QPointer> <QString>
    <QStringList> <QTimer> <QUrl> <QVariant>)
set(ZORVAN_PCH_widgets
    <QAbstractButton> <QApplication> <QFrame> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu>
    <QPushButton> <QVBoxLayout> <QWidget>)
set(ZORVAN_PCH_test <gtest/gtest.h>)
set(ZORVAN_PCH_qttest <QSignalSpy> <QTest>)

function(zorvan_precompile target)
  if(NOT ZORVAN_PCH)
    return()
  endif()
  foreach(set_name ${ARGN})
    if(NOT DEFINED ZORVAN_PCH_${set_name})
      message(FATAL_ERROR "zorvan_precompile: no header set '${set_name}'")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY ZORVAN_PCH_SETS ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ZORVAN_PCH_TARGETS ${target})
endfunction()

# zorvan_usage_flags(<target> <out>): the compile definitions and options that <target> takes
# from the libraries it links, directly or through others (Qt's QT_*_LIB, -pthread's _REENTRANT).
function(zorvan_usage_flags target out)
  set(seen)
  set(queue ${target})
  set(flags)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(values ${item} ${property})
      if(values)
        list(APPEND flags ${values})
      endif()
    endforeach()
    set(links)
    get_target_property(type ${item} TYPE)
    if(item STREQUAL target OR NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${item} LINK_LIBRARIES)
      if(direct AND item STREQUAL target)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      # $<LINK_ONLY:x>, a static library's private dependency, passes on no compile flags.
      if(TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES flags)
  list(SORT flags)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# zorvan_apply_precompiled_headers(): gives every target named to zorvan_precompile its header,
# once all targets and their options are known. Targets that compile alike share one: same header
# sets, same kind (a library is position-independent code where Qt or the desktop half asks for
# it, an executable is not), same own options (test programs have their own optimisation level)
# and definitions, same definitions and options from what they link. GCC compares every macro
# defined on the command line, even one that no header reads (a test's fixture folder). The first
# of each group, in the order of definition, compiles it.
function(zorvan_apply_precompiled_headers)
  get_property(targets GLOBAL PROPERTY ZORVAN_PCH_TARGETS)
  set(groups)
  foreach(target ${targets})
    get_target_property(sets ${target} ZORVAN_PCH_SETS)
    get_target_property(type ${target} TYPE)
    get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(type STREQUAL "EXECUTABLE")
      set(kind program)
    elseif(pic OR "qt" IN_LIST sets)
      set(kind pic)
    else()
      set(kind plain)
    endif()
    zorvan_usage_flags(${target} usage)
    set(key "${sets}|${kind}|${options}|${definitions}|${usage}")
    # QtTest defines the test's source and build folders, which its headers read.
    if(usage MATCHES "QT_TESTCASE_")
      get_target_property(folder ${target} SOURCE_DIR)
      string(APPEND key "|${folder}")
    endif()
    string(MD5 key "${key}")
    get_property(owner GLOBAL PROPERTY ZORVAN_PCH_OWNER_${key})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      set(headers)
      foreach(set_name ${sets})
        list(APPEND headers ${ZORVAN_PCH_${set_name}})
      endforeach()
      target_precompile_headers(${target} PRIVATE ${headers})
      set_property(GLOBAL PROPERTY ZORVAN_PCH_OWNER_${key} ${target})
      set(owner ${target})
    endif()
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    if(ZORVAN_PCH_REPORT)
      message(STATUS "precompiled header of ${target}: ${owner}'s")
    endif()
  endforeach()
endfunction()
