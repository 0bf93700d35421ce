# The program's rooms, one static library each, whose link lines are the
# arrows between them: a room may use the rooms it links, and only those.
# Each room sees the headers through an include root of its own that holds
# nothing but its directory, and gets those of the rooms it links through
# theirs, so an #include of a room above it (or beside it, unlinked) does not
# compile.
#
# pelbury_room(TARGET DIR [QT] [ROOMS room...] [LIBS lib...] [EXCLUDE file...])
#   DIR      the room's directory below the source root ("platform/dos")
#   QT       the room holds Qt classes (moc runs on its headers)
#   ROOMS    the rooms below it that it uses
#   LIBS     outside libraries
#   EXCLUDE  files of the directory that are not part of the library
function(pelbury_room target dir)
  cmake_parse_arguments(PARSE_ARGV 2 ROOM "QT" "" "ROOMS;LIBS;EXCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS ${PELBURY_ROOT}/${dir}/*.cpp ${PELBURY_ROOT}/${dir}/*.h)
  foreach(excluded ${ROOM_EXCLUDE})
    list(REMOVE_ITEM sources ${PELBURY_ROOT}/${dir}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  get_filename_component(parent ${root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PELBURY_ROOT}/${dir} ${root}/${dir} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${ROOM_ROOMS} ${ROOM_LIBS})
  set_target_properties(${target} PROPERTIES AUTOMOC ${ROOM_QT})
endfunction()

# Every room, bottom up. Included by the main build and by the fuzz build,
# each with its own compile flags.
macro(pelbury_rooms)
  find_package(Threads REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(CLI11 CONFIG REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

  # The string table and the version, written from PELBURY_VERSION into a
  # header of the room's own.
  if(NOT PELBURY_VERSION)
    message(FATAL_ERROR "PELBURY_VERSION is not set")
  endif()
  configure_file(${PELBURY_ROOT}/cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/resources/version.h @ONLY)
  pelbury_room(pelbury_resources resources)
  target_include_directories(pelbury_resources PUBLIC ${CMAKE_BINARY_DIR}/generated)

  # The old platform's services, none of them knowing of Pelbury.
  pelbury_room(pelbury_workers platform/workers LIBS Threads::Threads)
  pelbury_room(pelbury_dos platform/dos ROOMS pelbury_workers LIBS Threads::Threads)
  pelbury_room(pelbury_exec platform/exec ROOMS pelbury_dos)
  pelbury_room(pelbury_zip platform/zip ROOMS pelbury_workers LIBS PkgConfig::LIBDEFLATE ZLIB::ZLIB Threads::Threads)
  pelbury_room(pelbury_profile platform/profile ROOMS pelbury_dos)
  pelbury_room(pelbury_sysinfo platform/sysinfo ROOMS pelbury_dos)
  pelbury_room(pelbury_pump platform/pump LIBS Qt6::Core)
  pelbury_room(pelbury_fonts platform/fonts QT LIBS Qt6::Gui)
  pelbury_room(pelbury_help platform/help QT LIBS Qt6::Widgets Qt6::Network)
  pelbury_room(pelbury_ui platform/ui QT ROOMS pelbury_pump pelbury_dos LIBS Qt6::Widgets PkgConfig::XCB)
  pelbury_room(pelbury_widgets platform/widgets QT ROOMS pelbury_ui pelbury_fonts pelbury_dos LIBS Qt6::PrintSupport)

  # What a backup is, with no window: Qt Core at most.
  pelbury_room(pelbury_helpers core/helpers ROOMS pelbury_dos LIBS Qt6::Core)
  pelbury_room(pelbury_settings core/settings ROOMS pelbury_helpers pelbury_profile pelbury_resources)
  pelbury_room(pelbury_project core/project ROOMS pelbury_settings pelbury_helpers pelbury_resources pelbury_workers
               pelbury_dos
               LIBS Qt6::Core)
  pelbury_room(pelbury_backup core/backup QT ROOMS pelbury_helpers pelbury_exec pelbury_zip pelbury_profile
               pelbury_pump pelbury_resources pelbury_workers pelbury_dos LIBS Qt6::Core ZLIB::ZLIB
               PkgConfig::LIBDEFLATE)
  set(PELBURY_CORE pelbury_backup pelbury_project pelbury_settings pelbury_helpers)

  # The two front ends, side by side on the core: the desktop program's
  # forms and the command line's commands.
  pelbury_room(pelbury_window window QT ROOMS ${PELBURY_CORE} pelbury_dos pelbury_exec pelbury_profile pelbury_sysinfo
               pelbury_pump pelbury_fonts pelbury_help pelbury_ui pelbury_widgets pelbury_resources
               LIBS Qt6::PrintSupport EXCLUDE main.cpp)
  pelbury_room(pelbury_cli cli ROOMS ${PELBURY_CORE} pelbury_dos pelbury_pump pelbury_resources
               LIBS CLI11::CLI11 EXCLUDE command_main.cpp)

  # What only tests link: the scripted dialogs and the injected faults.
  pelbury_room(pelbury_testing platform/testing QT ROOMS pelbury_widgets pelbury_ui pelbury_dos)
endmacro()
