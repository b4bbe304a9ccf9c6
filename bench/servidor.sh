# Lo que comparten los guiones de bench/ que miden sobre PostgreSQL: un servidor descartable en
# una carpeta del trabajo, su psql y el Calix.ini que apunta a él. Se carga con "source".
# El guion que lo usa se encarga de llamar a detener_servidor al salir (en su trap).

# Arranca el servidor en CARPETA y crea la base BASE. La carpeta queda al alcance del usuario
# sin privilegios con que corre el servidor cuando el guion corre como root.
iniciar_servidor() {
    local carpeta="$1" base="$2"
    chmod a+x "$(dirname "$carpeta")"
    "$raiz/scripts/pg-pruebas" iniciar "$carpeta"
    servidor_pg="$carpeta"
    pg -d postgres -c "CREATE DATABASE $base" > /dev/null
}

detener_servidor() {
    if [ -n "${servidor_pg:-}" ]; then
        "$raiz/scripts/pg-pruebas" detener "$servidor_pg" || true
    fi
}

# psql sobre el servidor, sin decoración: pg -d BASE [opciones de psql].
pg() {
    psql -h "$servidor_pg" -U calix -X -q -A -t -v ON_ERROR_STOP=1 "$@"
}

# Calix.ini de la carpeta de la aplicación con la base local en el servidor.
escribir_ini_servidor() {
    local app="$1" base="$2"
    cat > "$app/Calix.ini" <<INI
; Configuración de la aplicación. El texto de acceso es el mismo para las tres bases.
[BaseDatos]
acceso=vopk
motor=postgresql
servidor=$servidor_pg
base=$base
usuario=calix
INI
}

# Memoria máxima en MB de un archivo de /usr/bin/time -f %M, o el aviso si no se midió.
memoria_mb() {
    if [ -f "$1" ]; then
        echo "$(( $(tail -1 "$1") / 1024 )) MB"
    else
        echo "no disponible (falta /usr/bin/time)"
    fi
}
