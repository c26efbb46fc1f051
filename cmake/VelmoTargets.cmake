# The helpers that turn one folder into one target (the compile settings are in VelmoOptions.cmake).

# velmo_library(<name> [AREAS ...] [PUBLIC_DEPS ...] [DEPS ...]): every .cpp/.h of the calling folder, and of
# each of its AREAS (sub-folders named by their path below it), becomes the static library velmo_<name>. Code
# includes a folder's headers by their path under src/ ("model/Clip.h", "shelf/strip/CardStrip.h"), but src/
# itself is no include root: each library gets a root of its own in the build tree that holds links to its
# folder's headers alone, and passes it on with the library. A folder thereby sees the headers of the
# libraries it links and nothing else (an include of anything else fails to compile).
# PUBLIC_DEPS are the libraries the folder's headers need, so they pass on to its users; DEPS are used by
# the sources alone and stay private. scripts/check-includes.py holds the layer direction.
function(velmo_library name)
    cmake_parse_arguments(ARG "" "" "AREAS;DEPS;PUBLIC_DEPS" ${ARGN})
    set(folders ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(area IN LISTS ARG_AREAS)
        list(APPEND folders ${CMAKE_CURRENT_SOURCE_DIR}/${area})
    endforeach()
    set(sources "")
    foreach(folder IN LISTS folders)
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        list(APPEND sources ${found})
    endforeach()
    add_library(velmo_${name} STATIC ${sources})
    velmo_include_root(velmo_${name} ${folders})
    target_link_libraries(velmo_${name} PUBLIC velmo_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY VELMO_LIBRARIES velmo_${name})
endfunction()

# velmo_include_root(<target> <folder>...): the include root of <target>, made of links to the headers of
# each <folder> (a folder under src/ or tests/) at their path below it. A header added or removed re-runs the
# configuration through the glob, which renews the links.
function(velmo_include_root target)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    file(REMOVE_RECURSE ${root})
    foreach(folder IN LISTS ARGN)
        cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
        string(REGEX REPLACE "^(src|tests)/" "" relative ${relative})
        file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
        file(MAKE_DIRECTORY ${root}/${relative})
        foreach(header IN LISTS headers)
            cmake_path(GET header FILENAME file)
            file(CREATE_LINK ${header} ${root}/${relative}/${file} SYMBOLIC)
        endforeach()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# velmo_whole_run(<exe> <kind>): the test program as a developer runs it, every test in one process, in an order
# shuffled afresh each time (gtest prints the seed; --gtest_random_seed=<seed> repeats the order): a test that leaves
# a grab, a window, a setting or a singleton behind for the next one fails here, where ctest's one process per test
# does not show it. Named <exe>.whole and labelled "whole", beside the kind's own labels and lock; scripts/test.sh
# runs them when VELMO_TEST_WHOLE asks (CI does). The program may take longer than one test: its own deadline
# (VELMO_TEST_DEADLINE) is moved to a little before ctest's. The platform is left to the test main, as in a run by hand.
function(velmo_whole_run exe kind)
    set(name ${exe}.whole)
    add_test(NAME ${name} COMMAND ${exe} --gtest_shuffle)
    set(timeout 900)
    math(EXPR deadline "${timeout} - 10")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "VELMO_TEST_DEADLINE=${deadline}")
    if(kind STREQUAL "plain")
        set_tests_properties(${name} PROPERTIES LABELS whole)
    else()
        set_tests_properties(${name} PROPERTIES LABELS "whole;x11")
    endif()
    if(kind STREQUAL "x11")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK xserver)
    endif()
endfunction()

# velmo_tests(<folder> [DEPS ...]): the calling test folder's *Test.cpp files become <folder>_tests;
# files named *X11Test.cpp become <folder>_x11_tests, labelled x11 (they need a real X server, whose
# clipboard and focus are shared, so they take turns through the lock "xserver"). Two kinds of X11 files
# never touch the shared server and run beside the others without taking turns, labelled x11 too:
# *ProgramX11Test.cpp start the built program on X servers of their own (<folder>_program_x11_tests), and
# *PrivateX11Test.cpp run every test on a server of its own (support/PrivateXServer.h) and show no window
# on the shared one (<folder>_private_x11_tests). A test that shows a window, reads the clipboard or sends
# keys on the shared server belongs in a plain *X11Test.cpp file.
function(velmo_tests folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    set(plain "")
    set(x11 "")
    set(program "")
    set(private "")
    foreach(f IN LISTS all)
        if(f MATCHES "ProgramX11Test\\.cpp$")
            list(APPEND program ${f})
        elseif(f MATCHES "PrivateX11Test\\.cpp$")
            list(APPEND private ${f})
        elseif(f MATCHES "X11Test\\.cpp$")
            list(APPEND x11 ${f})
        else()
            list(APPEND plain ${f})
        endif()
    endforeach()
    foreach(kind plain x11 program private)
        if(NOT ${kind})
            continue()
        endif()
        if(kind STREQUAL "x11")
            set(exe ${folder}_x11_tests)
        elseif(kind STREQUAL "program")
            set(exe ${folder}_program_x11_tests)
        elseif(kind STREQUAL "private")
            set(exe ${folder}_private_x11_tests)
        else()
            set(exe ${folder}_tests)
        endif()
        add_executable(${exe} ${${kind}})
        target_link_libraries(${exe} PRIVATE velmo_options velmo_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
        target_compile_definitions(${exe} PRIVATE VELMO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                                  VELMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
        if(kind STREQUAL "x11")
            gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                                 PROPERTIES LABELS x11 TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=xcb"
                                            RESOURCE_LOCK xserver)
        elseif(kind STREQUAL "program" OR kind STREQUAL "private")
            gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                                 PROPERTIES LABELS x11 TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=xcb")
        else()
            gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                                 PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        endif()
        velmo_whole_run(${exe} ${kind})
    endforeach()
endfunction()
