# check_no_widget_links(TARGET)
#   Fails the configure when TARGET reaches, through its link libraries and
#   theirs, Qt Widgets, Qt's OpenGL modules, OpenGL or GLU, or one of the
#   project's own libraries with widgets or GL (the shell's widget part, the
#   dialogs, the option boxes, the connection dialog, a *_drawing library),
#   naming each chain
#   ("model_document -> solids -> shell -> Qt6::Widgets"). The project's own
#   targets are walked (all their link libraries: a static library's private
#   ones end in the same program); imported targets are judged by name only,
#   since Qt Gui's own dependencies name OpenGL for its context classes.
#   Call it once every folder has added its links, e.g. deferred to the end of
#   the top directory:
#     cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL check_no_widget_links doc)

# A link item names a widget or GL library.
function(widget_link_item item result)
  if(item MATCHES "^Qt[0-9]*::(Widgets|OpenGL|OpenGLWidgets)$"
     OR item MATCHES "^OpenGL::"
     OR item MATCHES "(^|/|-l)(lib)?(GL|GLU|OpenGL)([.][^/]*)?$"
     OR item MATCHES "^(shell|dialogs|options|database_editor|.*_drawing)$")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The link items of a target, generator expressions that only select an item
# ($<LINK_ONLY:x>, $<BUILD_INTERFACE:x>) opened, directory markers dropped.
function(widget_link_items target result)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(items ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(items ${target} LINK_LIBRARIES)
  endif()
  set(found "")
  if(items)
    foreach(item IN LISTS items)
      string(REGEX REPLACE "^\\$<(LINK_ONLY|BUILD_INTERFACE):(.*)>$" "\\2" item "${item}")
      if(item STREQUAL "" OR item MATCHES "^::@" OR item MATCHES "^\\$<")
        continue()
      endif()
      list(APPEND found "${item}")
    endforeach()
  endif()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

function(widget_link_walk target chain)
  get_property(seen GLOBAL PROPERTY widget_link_seen)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY widget_link_seen ${target})
  widget_link_items(${target} items)
  foreach(item IN LISTS items)
    widget_link_item("${item}" bad)
    if(bad)
      set_property(GLOBAL APPEND PROPERTY widget_link_chains "${chain} -> ${item}")
      continue()
    endif()
    if(TARGET ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        widget_link_walk(${item} "${chain} -> ${item}")
      endif()
    endif()
  endforeach()
endfunction()

function(check_no_widget_links target)
  set_property(GLOBAL PROPERTY widget_link_seen "")
  set_property(GLOBAL PROPERTY widget_link_chains "")
  widget_link_walk(${target} ${target})
  get_property(chains GLOBAL PROPERTY widget_link_chains)
  if(chains)
    list(JOIN chains "\n  " text)
    message(FATAL_ERROR "${target} must not link a widget or GL library, but reaches one:\n  ${text}")
  endif()
endfunction()
