# tarrow_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose headers are included as "<folder>/<Header>.h" relative to src/.
function(tarrow_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# tarrow_add_gtest(name SOURCES ... LIBS ... [ENVIRONMENT ...] [LABELS ...] [TIMEOUT s])
# One GoogleTest executable, each test case registered with CTest. The shared test main gives every
# test a private HOME and XDG folders and an offscreen Qt application.
function(tarrow_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tarrow_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;TARROW_PLATFORM=sim;${ARG_ENVIRONMENT}"
            TIMEOUT ${ARG_TIMEOUT}
            LABELS "${ARG_LABELS}")
endfunction()

# tarrow_add_qmltest(name DIRECTORY dir [LIBS ...] [IMPORT_PATHS ...])
# A Qt Quick Test runner over the tst_*.qml files in dir.
function(tarrow_add_qmltest name)
    cmake_parse_arguments(ARG "" "DIRECTORY" "SOURCES;LIBS;IMPORT_PATHS" ${ARGN})
    add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/support/qml_test_main.cpp ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::QuickTest Qt6::Qml Qt6::Quick ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${ARG_DIRECTORY}")
    add_test(NAME ${name} COMMAND ${name} -import ${QT_QML_OUTPUT_DIRECTORY} -input ${ARG_DIRECTORY})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;TARROW_PLATFORM=sim"
        TIMEOUT 180)
endfunction()

# tarrow_unify_qml_caches(dir)
# For every QML module at or below dir, compiles qmlcachegen's per-file C++ as one translation unit:
# each file spends most of its compile on QtQml's private headers, so a module of 27 files paid for
# them 27 times. The generated files keep their own namespaces; the unity file names them without a
# path, so a fresh clone in another folder still hits the compile cache.
function(tarrow_unify_qml_caches dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(uri ${target} QT_QML_MODULE_URI)
        if(NOT uri)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "/\\.rcc/qmlcache/[^/]+_(qml|js|mjs)\\.cpp$")
        if(NOT sources)
            continue()
        endif()
        list(GET sources 0 first)
        get_filename_component(cache_dir ${first} DIRECTORY)
        set(content "// Generated: the module's qmlcachegen output as one translation unit.\n")
        foreach(source IN LISTS sources)
            get_filename_component(name ${source} NAME)
            string(APPEND content "#include \"${name}\"\n")
        endforeach()
        set(unity ${cache_dir}/${target}_qmlcache_unity.cpp)
        file(CONFIGURE OUTPUT ${unity} CONTENT "${content}" @ONLY)
        set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
        set_source_files_properties(${unity} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOGEN ON)
        target_sources(${target} PRIVATE ${unity})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tarrow_unify_qml_caches(${subdir})
    endforeach()
endfunction()
