# Lo que comparten bench/entry y bench/entry-calles: la aplicación instalada en una carpeta
# anfitriona de paso, el lote importado con calix-cli, la pantalla Xvfb con la aplicación abierta
# como la abre Tanux, las teclas con xdotool y las cuentas de lo medido. Se lee con "source"
# después de fijar raiz, total, pantalla y construccion.
cuit="30-71234567-8"
cuit_numero="30712345678"
partido=55

preparar_aplicacion() {
    if [ ! -f "$construccion/CMakeCache.txt" ]; then
        cmake -S "$raiz" -B "$construccion" -DCMAKE_BUILD_TYPE=Release -DCALIX_PRUEBAS=OFF \
            -Wno-dev > /dev/null
    fi
    cmake --build "$construccion" -j 2 --target calix calix-cli sistema_mdb medir_calles > /dev/null
    trabajo="$(mktemp -d)"
    pids=()
    trap terminar EXIT
    app="$trabajo/anfitrion/calix"
    cmake --install "$construccion" --prefix "$app" > /dev/null
    sqlite3 "$trabajo/anfitrion/zorv.mdb" < "$raiz/resources/demo/zorv.sql"
    cli=("$app/calix-cli" --carpeta "$app" "$cuit")
    base="$app/Calix.mdb"
}

terminar() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    rm -rf "$trabajo"
}

# El lote 1 con $total parcelas, importado como lo hace el usuario, todas en el partido.
importar_lote() {
    "${cli[@]}" varesta agregar 1 > /dev/null
    awk -v n="$total" -f "$raiz/bench/parcelas.awk" > "$trabajo/parcelas.txt"
    "${cli[@]}" importar 1 "$trabajo/parcelas.txt" > "$trabajo/salida" 2>&1 ||
        { cat "$trabajo/salida" >&2; exit 1; }
    rm -f "$trabajo/parcelas.txt"
    sqlite3 "$base" "UPDATE Parcelas SET par_Pdo=$partido"
}

tecla() { xdotool key --clearmodifiers "$@"; sleep 0.05; }
escribir() { xdotool type --delay 15 -- "$1"; }

esperar_ventana() {
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name "$1" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "no apareció la ventana \"$1\"" >&2
    import -window root "${CALIX_PANTALLA_FALLA:-/tmp/entry-falla.png}" 2> /dev/null || true
    exit 1
}

# La pantalla, el gestor de ventanas y la aplicación; deja la carga abierta en la primera
# parcela sin cargar, con la grilla lista para Intro.
abrir_carga() {
    Xvfb "$pantalla" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
    pids+=($!)
    export DISPLAY="$pantalla"
    for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    openbox > /dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
    export CALIX_REGISTRO_ENTRADA="$trabajo/tiempos.txt"
    : > "$CALIX_REGISTRO_ENTRADA"
    (cd "$app" && exec env LC_ALL=pt_BR.UTF-8 ./calix "$cuit") > "$trabajo/calix.log" 2>&1 &
    calix=$!
    pids+=($calix)
    esperar_ventana "Operativo Varesta"
    sleep 2
    # La bienvenida, si está, se cierra con Intro; la ventana principal queda en Datos generales.
    if xdotool search --onlyvisible --name "^Calix$" > /dev/null 2>&1; then tecla Return; sleep 0.5; fi
    tecla alt+i
    esperar_ventana "Datos del Varesta"
    sleep 1
    tecla Tab
    tecla Return
    esperar_ventana "Detalle de Planillas"
    sleep 1
    xdotool search --onlyvisible --name "Detalle de Planillas" windowactivate --sync 2> /dev/null || true
}

rss() { awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$calix/status"; }

# Espera a que la aplicación anote la parcela siguiente lista (la última no tiene siguiente).
esperar_lista() {
    for _ in $(seq 400); do
        [ "$(wc -l < "$CALIX_REGISTRO_ENTRADA")" -ge "$1" ] && break
        sleep 0.01
    done
}

mediana() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximo() { printf '%s\n' "$@" | sort -n | tail -1; }
# El percentil p de los tiempos anotados por la aplicación.
percentil() {
    sort -g "$CALIX_REGISTRO_ENTRADA" |
        awk -v p="$1" '{ v[NR] = $1 } END { i = int(NR * p / 100 + 0.999); if (i < 1) i = 1; print v[i] }'
}
