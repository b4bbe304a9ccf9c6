#!/usr/bin/env python3
"""Escribe parcelas-muestra.txt: el archivo de parcelas de la demostración.

Quinientas parcelas en veinte planillas (la 101 de sólo cinco) de cuatro partidos de la provincia, con el formato fijo
de 56 caracteres por línea de Sistema.mdb, en ISO-8859-1 y con saltos CR LF. Los partidos salen
de localidades.sql y deben tener códigos postales, para que la carga ofrezca sus listas. El
resultado queda en el repositorio; volver a correrlo da el mismo archivo.
"""
import pathlib
import random
import re

AQUI = pathlib.Path(__file__).resolve().parent
LOCALIDADES = AQUI.parent / "sistema" / "localidades.sql"
DESTINO = AQUI / "parcelas-muestra.txt"

# Un partido urbano y tres con quintas y chacras, cada uno con cinco planillas de distinto
# tamaño. La primera es chica: una planilla se informa cuando está cargada entera, así que con
# ella se prueba la generación en pocos minutos.
PARTIDOS = (55, 14, 26, 103)
PARCELAS_POR_PLANILLA = (5, 20, 25, 30, 45)


def partidos_con_codigos():
    texto = LOCALIDADES.read_text(encoding="utf-8")
    nombres = {int(c): n for c, n in re.findall(r"^\s+\((\d+), '([^']*)'\),?;?$", texto.split(
        "INSERT INTO localidad")[0], re.M)}
    vinculos = re.findall(r"^\s+\((\d+), (\d+), (\d+)\)", texto, re.M)
    con_codigo = {int(p) for _, _, p in vinculos}
    return nombres, con_codigo


def numero(valor, ancho):
    texto = str(valor).zfill(ancho)
    assert len(texto) == ancho, (valor, ancho)
    return texto


def letra(valor, ancho):
    assert len(valor) <= ancho, (valor, ancho)
    return valor.ljust(ancho)


def linea(planilla, pdo, pda, par_n, par_l, sub_p, circ, secc, cha_n, cha_l, qta_n, qta_l,
          fra_n, fra_l, mza_n, mza_l):
    r = (numero(planilla, 6) + numero(pdo, 3) + numero(pda, 6) + numero(par_n, 4) +
         letra(par_l, 3) + letra(sub_p, 3) + numero(circ, 2) + letra(secc, 2) +
         numero(cha_n, 4) + letra(cha_l, 2) + numero(qta_n, 4) + letra(qta_l, 3) +
         numero(fra_n, 4) + letra(fra_l, 3) + numero(mza_n, 4) + letra(mza_l, 3))
    assert len(r) == 56, r
    return r


def main():
    nombres, con_codigo = partidos_con_codigos()
    for p in PARTIDOS:
        assert p in nombres and p in con_codigo, p
    azar = random.Random(1907)
    lineas = []
    planilla = 101
    for orden_partido, pdo in enumerate(PARTIDOS):
        partida = 10000 + 3571 * (orden_partido + 1)
        urbano = orden_partido == 0
        for cantidad in PARCELAS_POR_PLANILLA:
            circ = azar.randint(1, 4)
            secc = azar.choice("ABCDE")
            manzana = azar.randint(1, 180)
            parcela = 0
            for _ in range(cantidad):
                parcela += 1
                if parcela > azar.randint(8, 14):
                    manzana += azar.randint(1, 3)
                    parcela = 1
                partida += azar.randint(1, 9)
                # Alguna parcela con letra (también la Ñ, que sólo existe en ISO-8859-1) y
                # alguna subparcela, como en los padrones reales.
                par_l = azar.choice(["", "", "", "", "", "", "a", "b", "Ñ"])
                sub_p = azar.choice(["", "", "", "", "", "", "", "", "1", "2"])
                mza_l = azar.choice(["", "", "", "", "a", "b"])
                if urbano:
                    cha_n = qta_n = fra_n = 0
                    cha_l = qta_l = fra_l = ""
                else:
                    cha_n = azar.choice([0, 0, azar.randint(1, 40)])
                    cha_l = azar.choice(["", "", "A"]) if cha_n else ""
                    qta_n = azar.choice([0, azar.randint(1, 90)])
                    qta_l = azar.choice(["", "", "B"]) if qta_n else ""
                    fra_n = azar.choice([0, 0, 0, azar.randint(1, 9)])
                    fra_l = ""
                lineas.append(linea(planilla, pdo, partida, parcela, par_l, sub_p, circ, secc,
                                    cha_n, cha_l, qta_n, qta_l, fra_n, fra_l, manzana, mza_l))
            planilla += 1
    DESTINO.write_bytes("".join(l + "\r\n" for l in lineas).encode("iso-8859-1"))
    print(f"{DESTINO.name}: {len(lineas)} parcelas, planillas 101 a {planilla - 1}, partidos "
          + ", ".join(f"{p} ({nombres[p]})" for p in PARTIDOS))


if __name__ == "__main__":
    main()
