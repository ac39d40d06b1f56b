# The platform layer: the only code that includes SDL, GL, AL or mpg123 headers.
file(GLOB_RECURSE ZB_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_library(zb_platform STATIC ${ZB_PLATFORM_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(zb_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zb_platform PUBLIC
  PkgConfig::SDL2 PkgConfig::X11 PkgConfig::XRANDR PkgConfig::EPOXY PkgConfig::OPENAL PkgConfig::MPG123
  PkgConfig::PNG JPEG::JPEG PkgConfig::ZLIB m)

# The game's own subsystems, one library (the start-up sequence calls upward by name).
set(ZB_SUBSYSTEMS core graphics audio ui puzzle scene screens)
set(ZB_GAME_SOURCES "")
foreach(sub ${ZB_SUBSYSTEMS})
  file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${sub}/*.cpp)
  list(APPEND ZB_GAME_SOURCES ${s})
endforeach()
list(REMOVE_ITEM ZB_GAME_SOURCES ${CMAKE_SOURCE_DIR}/screens/main.cpp)
add_library(zb_game STATIC ${ZB_GAME_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(zb_game PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zb_game PUBLIC zb_platform PkgConfig::VORBIS)

add_executable(zembricks ${CMAKE_SOURCE_DIR}/screens/main.cpp)
target_link_libraries(zembricks PRIVATE zb_game)
set_target_properties(zembricks PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
include(${CMAKE_SOURCE_DIR}/cmake/story_lines.cmake)
