# Shared compile settings and the helpers that turn one folder into one target.

add_library(velmo_options INTERFACE)
target_compile_options(velmo_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                               -Woverloaded-virtual -Wold-style-cast)
target_compile_definitions(velmo_options INTERFACE QT_NO_KEYWORDS)
if(VELMO_WERROR)
    target_compile_options(velmo_options INTERFACE -Werror)
endif()
if(VELMO_SANITIZE AND VELMO_TSAN)
    message(FATAL_ERROR "VELMO_SANITIZE and VELMO_TSAN cannot be combined: use two build directories")
endif()
if(VELMO_SANITIZE)
    target_compile_options(velmo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
    target_link_options(velmo_options INTERFACE -fsanitize=address,undefined)
endif()
if(VELMO_TSAN)
    # The foreign clients that tests start (a line edit, a paste helper) stand in for other programs and
    # stay uninstrumented: a client slowed down many times over misses the timings a real one keeps.
    set(tsan_flags $<$<NOT:$<BOOL:$<TARGET_PROPERTY:VELMO_FOREIGN_CLIENT>>>:-fsanitize=thread>)
    target_compile_options(velmo_options INTERFACE ${tsan_flags} -fno-omit-frame-pointer)
    target_link_options(velmo_options INTERFACE ${tsan_flags})
endif()

# velmo_library(<name> [PUBLIC_DEPS ...] [DEPS ...]): every .cpp/.h of the calling folder becomes the
# static library velmo_<name>; the folder's parent (src/) is the include root, so code includes
# "model/Clip.h". PUBLIC_DEPS are the libraries the folder's headers need, so they pass on to its users;
# DEPS are used by the sources alone and stay private. scripts/check-includes.py holds the layer rules.
function(velmo_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(velmo_${name} STATIC ${sources})
    target_include_directories(velmo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(velmo_${name} PUBLIC velmo_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY VELMO_LIBRARIES velmo_${name})
endfunction()

# velmo_tests(<folder> [DEPS ...]): the calling test folder's *Test.cpp files become <folder>_tests;
# files named *X11Test.cpp become <folder>_x11_tests, labelled x11 (they need a real X server, whose
# clipboard and focus are shared, so they take turns).
function(velmo_tests folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    set(plain "")
    set(x11 "")
    foreach(f IN LISTS all)
        if(f MATCHES "X11Test\\.cpp$")
            list(APPEND x11 ${f})
        else()
            list(APPEND plain ${f})
        endif()
    endforeach()
    foreach(kind plain x11)
        if(NOT ${kind})
            continue()
        endif()
        if(kind STREQUAL "x11")
            set(exe ${folder}_x11_tests)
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
        else()
            gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                                 PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        endif()
    endforeach()
endfunction()
