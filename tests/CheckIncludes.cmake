# The rooms of src/ and which others each may include. Includes run downward
# only: app over the subsystems, the subsystems over core. Of the desk, the
# printing and the statistics read the receipts' store and nothing else.
#
#   cmake -DSOURCE_DIR=<src> -P CheckIncludes.cmake
# lists every include that runs the wrong way and fails when there is one.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(rooms core desk printing statistics maintenance reference app)
set(allowed_core core)
set(allowed_desk core desk)
set(allowed_printing core printing desk/ReceiptStore.h)
set(allowed_statistics core statistics desk/ReceiptStore.h)
set(allowed_maintenance core maintenance)
set(allowed_reference core reference)
set(allowed_app ${rooms})

set(faults "")
set(checked 0)
foreach(room IN LISTS rooms)
    file(GLOB_RECURSE files "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
    foreach(file IN LISTS files)
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
            # A name without a folder is the room's own (generated files, moc output).
            if(NOT included MATCHES "/")
                continue()
            endif()
            string(REGEX REPLACE "/.*$" "" target "${included}")
            if(NOT target IN_LIST rooms)
                continue()
            endif()
            if(target IN_LIST allowed_${room} OR included IN_LIST allowed_${room})
                continue()
            endif()
            file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
            list(APPEND faults "${shown}: ${included}")
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no source files under ${SOURCE_DIR}")
endif()
if(faults)
    list(JOIN faults "\n  " shown)
    message(FATAL_ERROR "includes that run upward or sideways:\n  ${shown}")
endif()
message(STATUS "${checked} files, every include runs downward")
