# Installs BUILD_DIR into PREFIX (emptied first) and checks what lands there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(app_id org.tandrel.Tandrel)
set(expected
    lib/tandrel/tandrel lib/tandrel/e lib/tandrel/Tandrel13.msg lib/tandrel/Tandrel13.hlp
    share/applications/${app_id}.desktop share/metainfo/${app_id}.metainfo.xml)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/tandrel.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
foreach(program lib/tandrel/tandrel lib/tandrel/e)
    execute_process(COMMAND test -x ${PREFIX}/${program} RESULT_VARIABLE not_executable)
    if(not_executable)
        message(FATAL_ERROR "not executable: ${program}")
    endif()
endforeach()

# The command is a relative link, so the prefix can move.
if(NOT IS_SYMLINK ${PREFIX}/bin/tandrel)
    message(FATAL_ERROR "bin/tandrel is not a symbolic link")
endif()
file(READ_SYMLINK ${PREFIX}/bin/tandrel target)
if(NOT target STREQUAL "../lib/tandrel/tandrel")
    message(FATAL_ERROR "bin/tandrel points to ${target}")
endif()
file(REAL_PATH ${PREFIX}/bin/tandrel resolved)
file(REAL_PATH ${PREFIX}/lib/tandrel/tandrel program)
if(NOT resolved STREQUAL program)
    message(FATAL_ERROR "bin/tandrel resolves to ${resolved}")
endif()

# Each icon is a PNG of its size: the width and height of its IHDR chunk.
foreach(size 16 32 48 64 128 256)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/tandrel.png header
         LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" hex_size "${hex_size}")
    string(LENGTH "${hex_size}" digits)
    math(EXPR pad "8 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    set(want "${zeros}${hex_size}${zeros}${hex_size}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL want)
        message(FATAL_ERROR "icon ${size}: not a ${size}x${size} PNG (${header})")
    endif()
endforeach()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/${app_id}.desktop
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                        ${PREFIX}/share/metainfo/${app_id}.metainfo.xml
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${output}")
endif()
