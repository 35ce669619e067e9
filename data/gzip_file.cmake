# cmake -DIN=file -DOUT=file.gz -P gzip_file.cmake: compressed as Debian
# wants it (best compression, no name or time stamp in the header).
execute_process(COMMAND gzip -9nc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip ${IN}: ${failed}")
endif()
