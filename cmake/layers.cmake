# revduel_layer(NAME DIRS dir... [SEES layer...] [USES layer...] [LINKS library...])
#
# Makes two targets for one layer of the core:
#   NAME          a static library of every .cpp under DIRS (when there are any)
#   NAME_headers  what a user of the layer links: the layer's headers, reached as
#                 "<dir>/file.h", and the library itself
# A layer compiles with only its own folders and the folders of the layers it
# SEES on the include path (each folder is reached through a root of its own in
# the build tree, never through the repository root), so an #include across an
# arrow fails to build. USES is SEES for the layer's own sources only: its
# headers do not include those layers', so a user of the layer does not see
# them either. LINKS adds libraries for linking only.
function(revduel_layer name)
  cmake_parse_arguments(layer "" "" "DIRS;SEES;USES;LINKS" ${ARGN})
  set(sources "")
  set(roots "")
  foreach(dir IN LISTS layer_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
    set(root ${PROJECT_BINARY_DIR}/include-roots/${dir})
    # A nested folder (web/page) is reached by its whole path: its parents are made.
    get_filename_component(link_parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${link_parent})
    if(NOT EXISTS ${root}/${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
    list(APPEND roots ${root})
  endforeach()

  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE ${roots})
  foreach(seen IN LISTS layer_SEES)
    # A layer's headers include those of the layers it sees.
    target_link_libraries(${name}_headers INTERFACE ${seen}_headers)
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PRIVATE ${roots})
    foreach(seen IN LISTS layer_SEES layer_USES)
      target_link_libraries(${name} PRIVATE ${seen}_headers)
    endforeach()
    target_link_libraries(${name} PRIVATE ${layer_LINKS})
    target_link_libraries(${name}_headers INTERFACE ${name})
  endif()
endfunction()
