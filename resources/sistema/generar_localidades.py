#!/usr/bin/env python3
"""Genera localidades.sql: los partidos, localidades y códigos postales de la provincia
inventada de Norvana.

La compilación no corre este programa: usa el localidades.sql guardado en el repositorio.
Sólo hace falta volver a correrlo para cambiar los datos:

    python3 resources/sistema/generar_localidades.py > resources/sistema/localidades.sql

La salida es siempre la misma (semilla fija). Tamaño de una provincia real: 135 partidos, unas
2.400 localidades y unos 4.000 vínculos entre código postal, localidad y partido.
"""

import random
import sys

SEMILLA = 20080314
PARTIDOS = 135

# Nombres de los partidos que ya tenía la base; el resto se inventa con las mismas sílabas.
NOMBRES_FIJOS = {
    3: "Villa Ferarel", 6: "Bremascal", 8: "Pelesostre", 12: "Esorubia",
    15: "Sierra Doresta", 20: "Campo Eciscal", 23: "Puerto Zarubia", 27: "Celondra",
    29: "Corarorcas", 31: "Corenubría", 33: "Costa Aresandel", 37: "Ostamendra",
    41: "Campo Alamanzo", 45: "Costa Ferendra", 47: "Colonia Calenauria",
    49: "Llanura de Melorenque", 54: "Arevulén", 61: "Colonia Arivren",
    69: "Sierra Bremorivren", 75: "Cerro Goreviscal", 77: "Costa Torarda",
    79: "Cerro Bremilendra", 81: "Alesque", 83: "Quelamostre", 90: "Halenián",
    93: "Galariscal", 96: "Puerto Orenque", 98: "Puerto Ostaresque", 100: "Celarebro",
    104: "Cerro Nalamián", 107: "Esamiscal", 109: "Ostesondra", 111: "Orarulén",
    116: "Veresilde", 118: "Cerro Belenamara", 123: "Llanura de Rosenubia",
    125: "Valle Salesta", 128: "Villa Nalauria", 130: "Urbarilde", 132: "Rosevostre",
}

INICIOS = ["Ab", "Al", "Ar", "Bel", "Brem", "Cal", "Cel", "Cor", "Dal", "Dor", "Ec", "Es",
           "Fer", "Gal", "Gor", "Hal", "Il", "Jar", "Lar", "Lem", "Mel", "Mir", "Nal", "Nor",
           "Or", "Ost", "Pel", "Quel", "Ros", "Sal", "Tal", "Tor", "Urb", "Val", "Ver", "Zar"]
MEDIOS = ["a", "e", "i", "o", "ar", "er", "or", "en", "es", "il", "am", "an", "ev", "iv",
          "ul", "on", "ed", "ag"]
FINALES = ["el", "cal", "ostre", "ubia", "esta", "ondra", "auria", "ulén", "ián", "ilde",
           "endra", "esque", "ebro", "orcas", "anzo", "ubría", "ueña", "aldo", "amara", "ima",
           "era", "arda", "ilva", "ovel", "andel", "enque", "ascal", "iscal", "ería", "iñe",
           "ona", "úa", "üel", "ín", "ó"]

PREFIJOS_PARTIDO = ["", "", "", "Villa ", "Puerto ", "Sierra ", "Campo ", "Costa ",
                    "Colonia ", "Cerro ", "Llanura de ", "Valle ", "San ", "Santa "]

PREFIJOS_LOCALIDAD = ["", "", "", "", "VILLA ", "PUERTO ", "COLONIA ", "ESTACIÓN ",
                      "PARAJE ", "BARRIO ", "CAÑADA ", "LAGUNA ", "ARROYO ", "CERRO ",
                      "MONTE ", "LOMAS DE ", "MÉDANOS DE ", "RINCÓN DE ", "PASO ", "BAJO ",
                      "ALDEA ", "PUEBLO ", "CRUCE ", "COSTA ", "ISLA ", "PLAYA ", "CAMPO ",
                      "VALLE ", "SAN ", "SANTA ", "LA ", "EL "]

# Nombres largos (más de 50 caracteres): los de las colonias y estaciones viejas.
MOLDES_LARGOS = [
    "COLONIA AGRÍCOLA Y PASTORIL NUESTRA SEÑORA DE {a} DE {b}",
    "ESTACIÓN {a} DEL FERROCARRIL PROVINCIAL (APEADERO KILÓMETRO {n})",
    "PARAJE RURAL {a} Y {b} (SECCIÓN QUINTAS DEL ARROYO {c})",
    "BARRIO COOPERATIVA DE VIVIENDA OBREROS PORTUARIOS DE {a}",
    "VILLA BALNEARIA {a} Y PLAYA DE LOS PESCADORES DE {b}",
    "ASENTAMIENTO RURAL COMPAÑÍA GANADERA {a} (EX ESTANCIA {b})",
]


VOCALES = set("aeiouáéíóúü")


def stem(azar):
    # Dos vocales seguidas en la unión suenan mal ("Doroascal"): se sortea otra vez.
    while True:
        medio = azar.choice(MEDIOS)
        final = azar.choice(FINALES)
        if not (medio[-1] in VOCALES and final[0] in VOCALES):
            return azar.choice(INICIOS) + medio + final


def mayusculas(texto):
    return texto.upper()


def nombres_partidos(azar):
    usados = set(NOMBRES_FIJOS.values())
    nombres = {}
    for codigo in range(1, PARTIDOS + 1):
        if codigo in NOMBRES_FIJOS:
            nombres[codigo] = NOMBRES_FIJOS[codigo]
            continue
        while True:
            nombre = azar.choice(PREFIJOS_PARTIDO) + stem(azar)
            if nombre not in usados:
                break
        usados.add(nombre)
        nombres[codigo] = nombre
    return nombres


def cantidades(azar):
    """Localidades por partido: la mayoría entre 8 y 24, unos pocos grandes."""
    grandes = set(azar.sample(range(1, PARTIDOS + 1), 6))
    grandes.add(55)
    cuenta = {}
    for codigo in range(1, PARTIDOS + 1):
        if codigo == 55:
            cuenta[codigo] = 96
        elif codigo in grandes:
            cuenta[codigo] = azar.randint(45, 80)
        elif azar.random() < 0.15:
            cuenta[codigo] = azar.randint(4, 7)
        else:
            cuenta[codigo] = azar.randint(8, 24)
    return cuenta


def nombre_localidad(azar, usados, largo):
    while True:
        if largo:
            nombre = azar.choice(MOLDES_LARGOS).format(
                a=mayusculas(stem(azar)), b=mayusculas(stem(azar)), c=mayusculas(stem(azar)),
                n=azar.randint(100, 999))
            if len(nombre) <= 50:
                continue
        else:
            nombre = azar.choice(PREFIJOS_LOCALIDAD) + mayusculas(stem(azar))
            if azar.random() < 0.04:
                # Apellidos con apóstrofo, como los de algunos pueblos fundados por colonos.
                nombre = "COLONIA O'" + mayusculas(stem(azar))
        if nombre not in usados:
            usados.add(nombre)
            return nombre


def generar():
    azar = random.Random(SEMILLA)
    partidos = nombres_partidos(azar)
    cuenta = cantidades(azar)

    localidades = []  # (id, nombre)
    vinculos = []  # (cpostal, id_localidad, partido)
    vistos = set()
    usados = set()
    por_partido = {}

    def vincular(cp, loc, pdo):
        if (cp, loc, pdo) not in vistos:
            vistos.add((cp, loc, pdo))
            vinculos.append((cp, loc, pdo))

    siguiente = 1
    for pdo in range(1, PARTIDOS + 1):
        n = cuenta[pdo]
        # Cada partido tiene su tramo de 64 códigos postales.
        base = 1000 + (pdo - 1) * 64
        cantidad_codigos = max(2, min(64, (n * 2) // 3))
        codigos = sorted(azar.sample(range(base, base + 64), cantidad_codigos))
        ids = []
        for _ in range(n):
            largo = azar.random() < 0.025
            localidades.append((siguiente, nombre_localidad(azar, usados, largo)))
            ids.append(siguiente)
            siguiente += 1
        por_partido[pdo] = (ids, codigos)
        for loc in ids:
            # Un código principal (varias localidades comparten los primeros códigos) y a
            # veces otros más.
            principal = codigos[min(int(azar.random() ** 2 * len(codigos)), len(codigos) - 1)]
            vincular(principal, loc, pdo)
            sorteo = azar.random()
            extras = 3 if sorteo < 0.06 else 2 if sorteo < 0.17 else 1 if sorteo < 0.45 else 0
            for cp in azar.sample(codigos, min(extras, len(codigos))):
                vincular(cp, loc, pdo)

    # Unas localidades de límite entre dos partidos vecinos figuran en los dos.
    for pdo in azar.sample(range(1, PARTIDOS), 25):
        ids, _ = por_partido[pdo]
        _, codigos_vecino = por_partido[pdo + 1]
        vincular(azar.choice(codigos_vecino), azar.choice(ids), pdo + 1)

    # Algunos nombres se repiten en partidos distintos, como en toda provincia.
    repetidos = azar.sample(range(len(localidades)), 12)
    for i in repetidos:
        ident, nombre = localidades[i]
        propios = {p for p, (ids, _) in por_partido.items() if ident in ids}
        pdo = azar.choice([p for p in range(1, PARTIDOS + 1) if p not in propios])
        _, codigos = por_partido[pdo]
        localidades.append((siguiente, nombre))
        vincular(azar.choice(codigos), siguiente, pdo)
        siguiente += 1

    vinculos.sort(key=lambda v: (v[2], v[0], v[1]))
    return partidos, localidades, vinculos


def literal(texto):
    return "'" + texto.replace("'", "''") + "'"


def insertar(salida, encabezado, filas):
    # Tandas de 400 filas por sentencia.
    for desde in range(0, len(filas), 400):
        tanda = filas[desde:desde + 400]
        salida.write(encabezado + "\n")
        salida.write(",\n".join("  (" + ", ".join(f) + ")" for f in tanda))
        salida.write(";\n\n")


def main():
    partidos, localidades, vinculos = generar()
    for _, nombre in localidades:
        nombre.encode("latin-1")
    salida = sys.stdout
    salida.write("-- Partidos, localidades y códigos postales de la provincia de Norvana.\n")
    salida.write("-- Generado por generar_localidades.py; no editar a mano.\n")
    salida.write("-- %d partidos, %d localidades, %d vínculos.\n"
                 % (len(partidos), len(localidades), len(vinculos)))
    salida.write("BEGIN;\n\n")
    insertar(salida, "INSERT INTO Partidos (codpartido, partido) VALUES",
             [(str(c), literal(n)) for c, n in sorted(partidos.items())])
    salida.write("-- Nombres en mayúsculas porque así se muestran en las listas de búsqueda.\n")
    insertar(salida, "INSERT INTO localidad (id_localidad, t_localidad) VALUES",
             [(str(i), literal(n)) for i, n in localidades])
    salida.write("-- Una localidad puede tener más de un código y un código puede abarcar "
                 "varias localidades.\n")
    insertar(salida, "INSERT INTO CPostal_lnk_pdos (id_cpostal, id_localidad, id_partido) VALUES",
             [(str(cp), str(loc), str(pdo)) for cp, loc, pdo in vinculos])
    salida.write("COMMIT;\n")


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    main()
