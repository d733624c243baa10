# What the build costs: precompiled headers for every C++ target and cheaper code for the tests.
#
# Most of a translation unit's time here goes into parsing Qt's and the standard library's headers
# again; the targets use a precompiled header of the ones the code base uses most, chosen by what
# the target links (the Qt Widgets and test headers only where their include paths are). The list is
# applied after every target exists, so a new library or test gets it without a line of its own.
#
# A precompiled header costs about as much as compiling ten sources, so targets share one per kind:
# the targets of a kind reuse the header of a small target made for that kind alone (a library or a
# program, since the compiler refuses a header built for position-independent code in a program and
# the other way round). The kind is what changes the header or the flags it must be built with: a
# library or a program, Widgets or not, the test headers or not, test code or program code. Other
# definitions a target adds do not matter to the compiler as long as the headers do not test them.

include(${CMAKE_CURRENT_LIST_DIR}/LinkRules.cmake)

option(CORVANE_PCH "Precompile the Qt, standard and test headers of every target" ON)
set(CORVANE_UNITY_TESTS 8 CACHE STRING "Test files compiled together in one unit (0: each alone)")
# The program's own sources compiled together in units: for builds that only run tests (the
# sanitizer pass). The release build keeps every source alone, so that a missing include or two
# files' clashing local names still show there.
set(CORVANE_UNITY_PROGRAM 0 CACHE STRING "Program sources compiled together in one unit (0: each alone)")

set(CORVANE_PCH_STD <algorithm> <array> <atomic> <functional> <map> <memory> <mutex> <optional>
  <stdexcept> <utility> <vector>)
set(CORVANE_PCH_QT_CORE <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QRegularExpression> <QSet> <QString>
  <QStringList> <QThread> <QTimer> <QUrl>)
set(CORVANE_PCH_QT_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView>
  <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPlainTextEdit> <QPushButton> <QTabWidget>
  <QToolButton> <QTreeView> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(CORVANE_PCH_TEST <QTemporaryDir> <gtest/gtest.h>)

# Whether `target` links `wanted`, directly or through the libraries it links.
function(_corvane_links target wanted out)
  _corvane_link_road(${target} ${wanted} _road)
  if(_road)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

function(_corvane_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _corvane_targets_below(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# The target whose precompiled header the targets of one kind reuse; made on first use.
function(_corvane_pch_owner type widgets test test_code out)
  set(_kind pch)
  if(type STREQUAL "EXECUTABLE")
    string(APPEND _kind _program)
  else()
    string(APPEND _kind _library)
  endif()
  if(widgets)
    string(APPEND _kind _widgets)
  endif()
  if(test)
    string(APPEND _kind _gtest)
  endif()
  if(test_code)
    string(APPEND _kind _testcode)
  endif()
  set(_owner corvane_${_kind})
  if(NOT TARGET ${_owner})
    set(_source ${CMAKE_BINARY_DIR}/pch/${_kind}.cpp)
    if(type STREQUAL "EXECUTABLE")
      file(WRITE ${_source} "int main() { return 0; }\n")
      add_executable(${_owner} EXCLUDE_FROM_ALL ${_source})
    else()
      file(WRITE ${_source} "void corvane_${_kind}() { }\n")
      add_library(${_owner} STATIC EXCLUDE_FROM_ALL ${_source})
    endif()
    set(_headers ${CORVANE_PCH_STD} ${CORVANE_PCH_QT_CORE})
    set(_links Qt6::Core)
    if(widgets)
      list(APPEND _headers ${CORVANE_PCH_QT_WIDGETS})
      list(APPEND _links Qt6::Widgets)
    endif()
    if(test)
      list(APPEND _headers ${CORVANE_PCH_TEST})
      list(APPEND _links GTest::gtest)
    endif()
    set_target_properties(${_owner} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${_owner} PRIVATE ${_links})
    target_precompile_headers(${_owner} PRIVATE ${_headers})
    if(test_code AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${_owner} PRIVATE -O1 -g0)
    endif()
  endif()
  set(${out} ${_owner} PARENT_SCOPE)
endfunction()

function(corvane_apply_build_cost)
  _corvane_targets_below(${CMAKE_SOURCE_DIR} _targets)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_sources ${_t} SOURCES)
    if(NOT _sources MATCHES "\\.cpp")
      continue()
    endif()
    _corvane_links(${_t} Qt6::Core _core)
    if(NOT _core)
      continue()
    endif()
    _corvane_links(${_t} Qt6::Widgets _widgets)
    _corvane_links(${_t} GTest::gtest _test)
    get_target_property(_test_code ${_t} CORVANE_TEST_CODE)

    if(CORVANE_PCH)
      _corvane_pch_owner(${_type} "${_widgets}" "${_test}" "${_test_code}" _owner)
      target_precompile_headers(${_t} REUSE_FROM ${_owner})
    endif()
    # Test code is compiled with light optimisation and no debug information, a third of its
    # compile time; the libraries it calls keep theirs. Not -O0: the linker may keep a test's
    # unoptimised copy of an inline function the libraries call too, which made the reading tests
    # take twice as long.
    if(_test_code AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${_t} PRIVATE -O1 -g0)
    endif()
    if(NOT _test_code AND CORVANE_UNITY_PROGRAM GREATER 1)
      set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_UNITY_PROGRAM})
      target_compile_options(${_t} PRIVATE -Wno-subobject-linkage)
    endif()
    if(_test_code AND CORVANE_UNITY_TESTS GREATER 1)
      set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_UNITY_TESTS})
      # A fixture in a file's anonymous namespace is no fault when the file is one of a unit.
      target_compile_options(${_t} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()
