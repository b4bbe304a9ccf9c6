# Ejecuta cada texto SQL sobre la base destino, en orden.
foreach(fuente ${CARPETA}/esquema.sql ${CARPETA}/datos.sql ${CARPETA}/localidades.sql)
    execute_process(COMMAND ${SQLITE3} -bail ${DESTINO}
                    INPUT_FILE ${fuente}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        file(REMOVE ${DESTINO})
        message(FATAL_ERROR "Fallo al aplicar ${fuente}: ${err}")
    endif()
endforeach()
