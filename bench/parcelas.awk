# Archivo de parcelas con el formato entregado (56 caracteres, CR LF) y variedad realista:
# planillas de 25 parcelas, partidos y partidas distintas, letras y subparcelas a veces.
# Uso: awk -v n=LINEAS -f bench/parcelas.awk > archivo
BEGIN {
    srand(20080314);
    split("A B C D E F G H", letras, " ");
    for (i = 0; i < n; i++) {
        planilla = 1 + int(i / 25);
        pdo = 1 + (i * 7) % 135;
        pda = 1 + (i * 7919) % 999999;
        parn = int(rand() * 10000);
        parl = rand() < 0.2 ? letras[1 + int(rand() * 8)] : "";
        r = rand();
        subp = r < 0.1 ? sprintf("%d", 1 + int(rand() * 999)) : (r < 0.15 ? "UF" int(rand() * 10) : "");
        circ = int(rand() * 20);
        secc = rand() < 0.9 ? letras[1 + int(rand() * 8)] : "";
        chan = rand() < 0.7 ? 0 : int(rand() * 9999);
        chal = rand() < 0.1 ? letras[1 + int(rand() * 8)] : "";
        qtan = rand() < 0.6 ? 0 : int(rand() * 9999);
        qtal = rand() < 0.1 ? letras[1 + int(rand() * 8)] : "";
        fran = rand() < 0.8 ? 0 : int(rand() * 9999);
        fral = rand() < 0.05 ? letras[1 + int(rand() * 8)] : "";
        mzan = 1 + int(rand() * 300);
        mzal = rand() < 0.3 ? tolower(letras[1 + int(rand() * 8)]) : "";
        printf "%06d%03d%06d%04d%-3s%-3s%02d%-2s%04d%-2s%04d%-3s%04d%-3s%04d%-3s\r\n",
            planilla, pdo, pda, parn, parl, subp, circ, secc, chan, chal, qtan, qtal, fran,
            fral, mzan, mzal;
    }
}
