# sorvi_add_plugin(NAME target SOURCES ... [LIBS ...]): a feature plugin library on the
# plugin contract. Plugins reach removals and system changes only through their context, so a
# plugin target may not link the targets that hold that code, directly or through another
# target: the cleanup and preview domains, the host, the worker client (which starts processes)
# and the platform's system-changing part (the fd-relative removal, the Trash, the process
# spawner). The platform's values, texts and paths (SorviPlatformValues) are allowed. The check
# runs when the directory has been processed, so a later target_link_libraries on the plugin is
# caught as well.
set(SORVI_PLUGIN_FORBIDDEN_LINKS
  SorviCoreCleanup Sorvi::CoreCleanup SorviCoreAppPreviews Sorvi::CoreAppPreviews
  SorviCoreCodingAgents Sorvi::CoreCodingAgents SorviCore Sorvi::Core SorviPluginHost Sorvi::PluginHost
  SorviCoreWorkerClient Sorvi::CoreWorkerClient SorviPlatform Sorvi::Platform)

function(_sorvi_plugin_collect_links target out)
  set(_seen ${${out}})
  set(_pending ${target})
  while(_pending)
    list(POP_FRONT _pending _current)
    if(NOT TARGET ${_current})
      continue()
    endif()
    get_target_property(_aliased ${_current} ALIASED_TARGET)
    if(_aliased)
      set(_current ${_aliased})
    endif()
    set(_links)
    get_target_property(_type ${_current} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_current} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _links ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_current} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _links ${_iface})
    endif()
    foreach(_link IN LISTS _links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      if(NOT _link IN_LIST _seen)
        list(APPEND _seen ${_link})
        list(APPEND _pending ${_link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(sorvi_check_plugin_links target)
  set(_all)
  _sorvi_plugin_collect_links(${target} _all)
  foreach(_link IN LISTS _all)
    if(_link IN_LIST SORVI_PLUGIN_FORBIDDEN_LINKS)
      message(FATAL_ERROR "Plugin target ${target} links ${_link}: plugins reach removals and system "
                          "changes only through their PluginContext.")
    endif()
  endforeach()
endfunction()

function(sorvi_add_plugin)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  if(TARGET SorviPluginKit)
    target_link_libraries(${ARG_NAME} PUBLIC SorviPluginKit)
  endif()
  # Arguments of a deferred call are expanded when it runs: bake the target name in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_CURRENT_SOURCE_DIR}]] CALL sorvi_check_plugin_links [[${ARG_NAME}]])")
endfunction()
