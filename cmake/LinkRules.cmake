# Which libraries may link what: the non-widget layers (the reading and the model, the review
# client, the review server) and their test programs link neither Qt Widgets nor poppler; the
# programs and the libraries under them do not link the web engine, which only the web views'
# module (src/web) brings when it is loaded. Checked once every target exists; a configure that
# breaks a rule stops and names the road by which the library arrives.

include_guard(GLOBAL)

set(CORVANE_NO_WIDGETS_TARGETS common foundation parsing review review_server review_server_command
  foundation_tests parsing_tests)
set(CORVANE_WIDGET_LIBRARIES Qt6::Widgets PkgConfig::POPPLER_QT6)
set(CORVANE_NO_WEB_ENGINE_TARGETS documents shell CorvanePDFViewer pdfviewer)
set(CORVANE_WEB_ENGINE_LIBRARIES Qt6::WebEngineWidgets Qt6::WebEngineCore web)

# The chain of targets from `target` to `wanted` through what each links ("a;b;wanted"), or empty
# when `target` does not link it.
function(_corvane_link_road target wanted out)
  set(_seen ${target})
  set(_todo ${target})
  string(MAKE_C_IDENTIFIER "${target}" _id)
  set(_road_${_id} ${target})
  set(${out} "" PARENT_SCOPE)
  while(_todo)
    list(POP_FRONT _todo _t)
    string(MAKE_C_IDENTIFIER "${_t}" _id)
    if(_t STREQUAL wanted)
      set(${out} ${_road_${_id}} PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_links "")
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _links ${_iface})
    endif()
    foreach(_l ${_links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
      if(_l MATCHES "^\\$<" OR _l IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_l})
      list(APPEND _todo ${_l})
      string(MAKE_C_IDENTIFIER "${_l}" _next)
      set(_road_${_next} ${_road_${_id}} ${_l})
    endforeach()
  endwhile()
endfunction()

# The roads ("\n  target links library: a -> b -> library") by which one of `targets` that exists
# links one of `libraries`, directly or through other libraries; empty when none does.
function(_corvane_forbidden_roads targets libraries out)
  set(_faults "")
  foreach(_t ${targets})
    if(NOT TARGET ${_t})
      continue()
    endif()
    foreach(_w ${libraries})
      _corvane_link_road(${_t} ${_w} _road)
      if(_road)
        list(JOIN _road " -> " _text)
        string(APPEND _faults "\n  ${_t} links ${_w}: ${_text}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${_faults}" PARENT_SCOPE)
endfunction()

# Fails the configure when one of `CORVANE_NO_WIDGETS_TARGETS` links one of
# `CORVANE_WIDGET_LIBRARIES`, or one of `CORVANE_NO_WEB_ENGINE_TARGETS` one of
# `CORVANE_WEB_ENGINE_LIBRARIES`.
function(corvane_check_link_rules)
  _corvane_forbidden_roads("${CORVANE_NO_WIDGETS_TARGETS}" "${CORVANE_WIDGET_LIBRARIES}" _faults)
  if(_faults)
    message(FATAL_ERROR "Libraries without widgets link Qt Widgets or poppler:${_faults}\n"
      "Move what needs widgets to the widgets side (foundation_widgets, common_widgets, viewercommon).")
  endif()
  _corvane_forbidden_roads("${CORVANE_NO_WEB_ENGINE_TARGETS}" "${CORVANE_WEB_ENGINE_LIBRARIES}" _faults)
  if(_faults)
    message(FATAL_ERROR "The programs' libraries link the web engine:${_faults}\n"
      "Only the web views' module (src/web) links it; the others reach it through documents/WebFrame.h.")
  endif()
endfunction()
