/*
 * Checks the tables and indexes that startup leaves in the local SQLite file, starting from no
 * file, from one with an older layout, or from a creation that fails midway. Older files are made
 * by altering the current definitions and running the resulting SQL directly, always before
 * arrancar(), because the migration happens during that start. Results are read back from the
 * engine itself: field lists, statements stored in sqlite_master, rows and error numbers. Each
 * test has its own Entorno, so none depends on another.
 */
#include <QtTest>

#include "batches/ListaVaresta.h"
#include "data/GeneraBase.h"
#include "data/TablasPlanillas.h"
#include "data/general.h"
#include "services/Transaccion.h"
#include "support/Entorno.h"

namespace {

// Así creaba las tablas la versión anterior: los Sí/No admitían nulos.
QString sentenciaAnterior(const TablaDef& tabla) {
    // Works on the generated text, so it depends on the exact wording SentenciaCrearTabla
    // produces. If that wording changed, replace() would find nothing and the supposedly old table
    // would be the current one; siNoNulosDeVersionAnterior() guards against this by counting nulls
    // before it migrates.
    QString sql = SentenciaCrearTabla(tabla);
    sql.replace(QStringLiteral("INTEGER NOT NULL DEFAULT 0 CONSTRAINT sino_"),
                QStringLiteral("INTEGER CONSTRAINT sino_"));
    return sql;
}

// Turns each row into one string so that whole results compare as lists. Nulls get their own mark,
// because toString() would make them look like empty text: 5 and null read "5|<nulo>".
QStringList filas(CBaseDatos& b, const QString& sql) {
    QStringList r;
    auto registros = b.AbrirConsulta(sql, CBaseDatos::Instantanea);
    for (registros->MoverPrimero(); !registros->Fin(); registros->MoverSiguiente()) {
        QStringList valores;
        for (int i = 0; i < registros->Campos().size(); ++i) {
            const QVariant v = registros->Valor(i);
            valores << (v.isNull() ? QStringLiteral("<nulo>") : v.toString());
        }
        r << valores.join(QLatin1Char('|'));
    }
    return r;
}

}  // namespace

// Every slot starts from an empty folder of its own, so the slots can run alone or in any order.
class tst_esquema : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void creacionPrimerArranque();
    void restricciones_data();
    void restricciones();
    void migracionDeVersionAnterior();
    void siNoNulosDeVersionAnterior();
    void indicesDelListado();
    void baseAMediasSeBorra();
};

void tst_esquema::creacionPrimerArranque() {
    Entorno e;
    QVERIFY(e.arrancar());
    QVERIFY(e.sesion().baseNueva);
    QVERIFY(e.mensajes.mostrados.isEmpty());
    CBaseDatos& b = e.sesion().conexionLocal;
    const auto tablas = b.Tablas();
    // The number and the order are both fixed here, so a new table means updating this test.
    // migracionDeVersionAnterior() also counts on Parcelas being at position 2.
    QCOMPARE(tablas.size(), 14);
    QCOMPARE(tablas[0].nombre, QStringLiteral("Varesta"));
    QCOMPARE(tablas[0].campos, (QStringList{"cuit", "numero", "genero", "par_fecha"}));
    QCOMPARE(tablas[1].nombre, QStringLiteral("importacion"));
    QCOMPARE(tablas[1].campos.size(), 18);
    QCOMPARE(tablas[2].nombre, QStringLiteral("Parcelas"));
    QCOMPARE(tablas[2].campos.size(), 35);
    // El registro de los archivos de las generaciones en curso, vacío.
    QCOMPARE(tablas[3].nombre, QStringLiteral("GeneracionEnCurso"));
    QCOMPARE(tablas[3].campos,
             (QStringList{"cuit", "numero", "proceso", "carpeta", "archivo", "enviado"}));
    // El historial de cambios, vacío.
    QCOMPARE(tablas[4].nombre, QStringLiteral("HistorialOperadores"));
    QCOMPARE(tablas[5].nombre, QStringLiteral("HistorialEventos"));
    QCOMPARE(tablas[6].nombre, QStringLiteral("HistorialCambios"));
    // Las de la supervisión: el trabajo de los operadores y la verificación.
    QCOMPARE(tablas[7].nombre, QStringLiteral("TrabajoOperador"));
    QCOMPARE(tablas[8].nombre, QStringLiteral("CargaParcela"));
    QCOMPARE(tablas[9].nombre, QStringLiteral("MuestraVerificacion"));
    QCOMPARE(tablas[10].nombre, QStringLiteral("ParcelaVerificada"));
    // El último domicilio de cada operador en cada lote, para Ctrl+D.
    QCOMPARE(tablas[11].nombre, QStringLiteral("UltimoDomicilio"));
    QCOMPARE(tablas[11].campos, (QStringList{"cuit", "numero", "operador", "calle", "codigoPostal",
                                             "codigoLocalidad"}));
    // Las reservas de "Mod", vacías.
    QCOMPARE(tablas[12].nombre, QStringLiteral("ReservaParcela"));
    // El estado de las planillas.
    QCOMPARE(tablas[13].nombre, QStringLiteral("PlanillaEstado"));
    // Five consecutive fields, positions 8 to 12, which pins their order inside the table and not
    // just their presence.
    QCOMPARE(tablas[2].campos.mid(8, 5),
             (QStringList{"par_EstBa", "par_EstEd", "par_EstEC", "par_Actividad", "par_Nomen"}));
    QCOMPARE(tablas[2].campos.last(), QStringLiteral("par_FecEnvio"));
    for (const auto& t : tablas) {
        QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM ") + t.nombre).toInt(), 0);
    }
    // Numéricos con 0 por defecto y lógicos en Falso (nunca nulos); fechas y textos sin defecto.
    b.Ejecutar(QStringLiteral("INSERT INTO Parcelas (cuit, numero) VALUES (1, 1)"));
    auto r = b.AbrirConsulta(QStringLiteral("select * from Parcelas"));
    r->MoverPrimero();
    QCOMPARE(r->Valor(QStringLiteral("par_Nro")).toInt(), 0);
    // toInt() gives 0 for a null as well, so this line is what proves that the default was really
    // stored.
    QVERIFY(!r->Valor(QStringLiteral("par_Nro")).isNull());
    // Compared as a QVariant and not through toInt(), so a null can't pass for False.
    QCOMPARE(r->Valor(QStringLiteral("par_Cargado")), QVariant(qint64(0)));
    QCOMPARE(r->Valor(QStringLiteral("par_Enviado")), QVariant(qint64(0)));
    QVERIFY(r->Valor(QStringLiteral("par_Calle")).isNull());
    QVERIFY(r->Valor(QStringLiteral("fechaImportacion")).isNull());
}

// The second column is the number the ErrorBase must carry, with 0 for a statement that has to be
// accepted. Several rows come in pairs, one just allowed and one refused, so a rule that rejected
// everything would fail too.
void tst_esquema::restricciones_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("error");
    // 32767 is the largest signed 16-bit number; the 40000 in the next row is beyond it.
    QTest::newRow("lote de 16 bits acepta 32767")
        << "INSERT INTO Varesta (cuit, numero) VALUES (20123456789, 32767)" << 0;
    QTest::newRow("lote de 16 bits rechaza 40000")
        << "INSERT INTO Varesta (cuit, numero) VALUES (20123456789, 40000)" << 3349;
    QTest::newRow("lote repetido")
        << "INSERT INTO Varesta (cuit, numero) VALUES (20123456789, 1)" << 3022;
    // The lot number of the seeded row under a different cuit: the key takes both, so this isn't a
    // duplicate.
    QTest::newRow("mismo número, otro cuit")
        << "INSERT INTO Varesta (cuit, numero) VALUES (27999999990, 1)" << 0;
    QTest::newRow("cuit requerido")
        << "INSERT INTO Varesta (cuit, numero) VALUES (NULL, 5)" << 3314;
    QTest::newRow("texto(4) rechaza cinco")
        << "INSERT INTO Parcelas (cuit, numero, par_ParL) VALUES (1, 1, 'ABCDE')" << 3163;
    // No lot with cuit 1 exists in Varesta and the insert must still work, so no constraint ties a
    // parcel to an existing lot.
    QTest::newRow("texto(4) acepta cuatro")
        << "INSERT INTO Parcelas (cuit, numero, par_ParL) VALUES (1, 1, 'ABCD')" << 0;
    // One more than 2147483647, the largest signed 32-bit number.
    QTest::newRow("número largo fuera de 32 bits")
        << "INSERT INTO Parcelas (cuit, numero, par_Pda) VALUES (1, 1, 2147483648)" << 3349;
    QTest::newRow("sí/no sólo 0 o 1")
        << "INSERT INTO Parcelas (cuit, numero, par_Cargado) VALUES (1, 1, 2)" << 3421;
    QTest::newRow("sí/no nunca nulo")
        << "INSERT INTO Parcelas (cuit, numero, par_Enviado) VALUES (1, 1, NULL)" << 3314;
    QTest::newRow("sí/no del lote nunca nulo")
        << "INSERT INTO Varesta (cuit, numero, genero) VALUES (1, 2, NULL)" << 3314;
    QTest::newRow("fecha con formato ajeno")
        << "INSERT INTO Parcelas (cuit, numero, par_Fecha) VALUES (1, 1, '14/03/2008')" << 3421;
    QTest::newRow("texto en columna numérica")
        << "INSERT INTO Parcelas (cuit, numero, par_Nro) VALUES (1, 1, 'doce')" << 3421;
    // Repeats the seeded parcel in everything up to par_ParN and changes only the letter from A to
    // B. The error shows that the letter doesn't distinguish two parcels.
    QTest::newRow("parcela repetida con otra letra")
        << "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
           "par_ParL) "
           "VALUES (20123456789, 1, 12, 55, 12345, 7, 'B')"
        << 3022;
    QTest::newRow("parcela repetida con otra subparcela")
        << "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
           "par_SubP) "
           "VALUES (20123456789, 1, 12, 55, 12345, 7, '000001')"
        << 3022;
}

void tst_esquema::restricciones() {
    QFETCH(QString, sql);
    QFETCH(int, error);
    Entorno e;
    QVERIFY(e.arrancar());
    CBaseDatos& b = e.sesion().conexionLocal;
    // These two rows are what the duplicate cases collide with. They are inserted outside the try,
    // so a failure here isn't taken for the expected one.
    b.Ejecutar(QStringLiteral("INSERT INTO Varesta (cuit, numero) VALUES (20123456789, 1)"));
    b.Ejecutar(QStringLiteral(
        "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "par_ParL) VALUES (20123456789, 1, 12, 55, 12345, 7, 'A')"));
    // Stays 0 when nothing is thrown, so accepted and refused statements end in the same
    // comparison.
    int obtenido = 0;
    try {
        b.Ejecutar(sql);
    } catch (const ErrorBase& err) {
        obtenido = err.numero();
        QVERIFY(!err.descripcion().isEmpty());
    }
    QCOMPARE(obtenido, error);
}

void tst_esquema::migracionDeVersionAnterior() {
    Entorno e;
    {
        // Archivo de una versión anterior: Parcelas sin las tres columnas tardías.
        CBaseDatos vieja;
        // The inner block closes this connection before the start opens the same file.
        vieja.Crear(e.carpeta() + QStringLiteral("/Calix.mdb"));
        for (const auto& t : EsquemaLocal()) {
            TablaDef copia = t;
            if (t.nombre == QLatin1String("Parcelas")) {
                // Drops the late columns from a copy of the definition, leaving 32 of the 35 in
                // Parcelas.
                copia.campos.erase(std::remove_if(copia.campos.begin(), copia.campos.end(),
                                                  [](const CampoDef& c) {
                                                      return ColumnasTardias().contains(c.nombre);
                                                  }),
                                   copia.campos.end());
            }
            vieja.Ejecutar(sentenciaAnterior(copia));
        }
        vieja.Ejecutar(QStringLiteral(
            "INSERT INTO Parcelas (cuit, numero, par_Planilla) VALUES (20123456789, 3, 1)"));
    }
    QVERIFY(e.arrancar());
    QVERIFY(!e.sesion().baseNueva);
    // Added columns go at the end: positions 32, 33 and 34, after the 32 the old file had.
    auto campos = e.sesion().conexionLocal.Tablas()[2].campos;
    QCOMPARE(campos.size(), 35);
    QCOMPARE(campos.mid(32), (QStringList{"par_CodLoc", "par_Enviado", "par_FecEnvio"}));
    // Las columnas agregadas no tienen valor por defecto, salvo el Sí/No: la fila vieja sigue.
    QVERIFY(e.sesion()
                .conexionLocal.Escalar(QStringLiteral("SELECT par_CodLoc FROM Parcelas"))
                .isNull());
    QCOMPARE(e.sesion()
                 .conexionLocal.Escalar(QStringLiteral("SELECT par_Enviado FROM Parcelas"))
                 .toInt(),
             0);
    // Kept to compare after the second start. SQLite stores the statement that made the table, so
    // any rebuild with different text would show.
    const QString esquema =
        e.sesion()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Parcelas'"))
            .toString();
    // La tabla nueva del registro de las generaciones, como en un archivo nuevo.
    QCOMPARE(
        e.sesion()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='GeneracionEnCurso'"))
            .toString(),
        SentenciaCrearTabla(TablaGeneracionEnCurso()));
    // Y las de la supervisión.
    for (const TablaDef& t : supervision::TablasSupervision()) {
        // Comparing the whole statement also catches a lost constraint or default, which a list of
        // field names wouldn't.
        QCOMPARE(
            e.sesion()
                .conexionLocal
                .Escalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name=?"), {t.nombre})
                .toString(),
            SentenciaCrearTabla(t));
    }

    // Un segundo arranque no cambia nada.
    e.sesion().conexionLocal.Cerrar();
    // All the connections are closed so that the second start opens the files again from scratch.
    e.sesion().conexionSistema.Cerrar();
    e.sesion().conexionHost.Cerrar();
    QVERIFY(e.arrancar());
    QCOMPARE(e.sesion()
                 .conexionLocal
                 .Escalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='Parcelas'"))
                 .toString(),
             esquema);
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_esquema::siNoNulosDeVersionAnterior() {
    // Filas como las de una importación de la versión anterior: sin par_Enviado (nulo), dos
    // ya cargadas. Los totales no las contaban como cargadas y no informadas.
    Entorno e;
    const QString ruta = e.carpeta() + QStringLiteral("/Calix.mdb");
    // ifnull reads the old nulls as 0, so the same query must give identical text before and after
    // the migration turns them into real zeros. The rowid is included because parcels are looked
    // up by it.
    const QString datos = QStringLiteral(
        "SELECT rowid, cuit, numero, par_Planilla, par_Pda, par_Cargado, ifnull(par_Enviado, 0), "
        "ifnull(par_EstBa, 0), par_Nomen FROM Parcelas ORDER BY rowid");
    QStringList antes;
    {
        CBaseDatos vieja;
        vieja.Crear(ruta);
        for (const auto& t : EsquemaLocal()) {
            vieja.Ejecutar(sentenciaAnterior(t));
        }
        // An index outside the program's own definitions. SQLite drops a table's indexes along
        // with the table, so a migration that rebuilds Parcelas has to put it back.
        vieja.Ejecutar(QStringLiteral("CREATE INDEX porPartida ON Parcelas (par_Pda)"));
        vieja.Ejecutar(
            QStringLiteral("INSERT INTO Varesta (cuit, numero) VALUES (20123456789, 4)"));
        // Gives rowids 10, 20 and 30, partidas 100, 101 and 102, and only the first two as loaded.
        for (int i = 0; i < 3; ++i) {
            // Los rowid con huecos tienen que quedar como estaban.
            vieja.Ejecutar(
                QStringLiteral("INSERT INTO Parcelas (rowid, cuit, numero, par_Planilla, "
                               "par_Pdo, par_Pda, par_ParN, par_Nomen, par_NoUbicada, "
                               "par_Cargado) VALUES (?, 20123456789, 4, 1, 55, ?, 0, "
                               "'n', 0, ?)"),
                {10 * (i + 1), 100 + i, i < 2 ? 1 : 0});
        }
        antes = filas(vieja, datos);
        // Confirms that the old file really holds three nulls; otherwise the checks after the
        // migration would pass without testing anything.
        QVERIFY(vieja
                    .Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado IS "
                                            "NULL"))
                    .toInt() == 3);
    }
    QVERIFY(e.arrancar());
    QVERIFY(e.mensajes.mostrados.isEmpty());
    CBaseDatos& b = e.sesion().conexionLocal;
    QCOMPARE(filas(b, datos), antes);
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado IS NULL "
                                      "OR par_EstBa IS NULL")),
             QVariant(qint64(0)));
    QCOMPARE(b.Escalar(QStringLiteral("SELECT genero FROM Varesta")), QVariant(qint64(0)));
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                      "name='porPartida'")),
             QVariant(qint64(1)));
    // SQLite's own check of the file, which answers "ok" when tables and indexes agree.
    QCOMPARE(b.Escalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Las filas nuevas que no nombran un Sí/No ya no quedan nulas.
    b.Ejecutar(
        QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Pda) VALUES (20123456789, "
                       "4, 999)"));
    QCOMPARE(b.Escalar(QStringLiteral("SELECT par_Enviado FROM Parcelas WHERE par_Pda=999")),
             QVariant(qint64(0)));

    e.sesion().numeroActual = 4;
    e.sesion().condicionActual = ArmarCondicion(e.sesion());
    // Rows 10 and 20 are loaded and not sent. Row 30 isn't loaded, and neither is partida 999,
    // whose par_Cargado took the default 0, so the total is 2.
    QCOMPARE(CalcularTotales(e.sesion())[CargadasNoInformadas], 2);
}

void tst_esquema::indicesDelListado() {
    // Los índices de Parcelas que no son la clave, con su sentencia.
    auto indices = [](CBaseDatos& b) {
        // Indexes that SQLite makes by itself for a key have a null sql, and this condition leaves
        // them out.
        return filas(b, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND "
                                       "tbl_name='Parcelas' AND sql IS NOT NULL ORDER BY name"));
    };
    QStringList esperados;
    for (const IndiceDef& i : IndicesLocales()) {
        esperados << SentenciaCrearIndice(i);
    }
    esperados << SentenciaCrearIndice(planillas::IndicePlanillas());
    // Sorted by the whole statement while the query sorts by name. The two orders agree as long as
    // every statement has the same words before the name.
    esperados.sort();
    {
        Entorno nueva;
        QVERIFY(nueva.arrancar());
        QCOMPARE(indices(nueva.sesion().conexionLocal), esperados);
    }
    // Un archivo anterior sin par_Enviado, que los índices usan, y con uno de ellos hecho de
    // otra forma (entero, como en una versión de desarrollo): quedan los de esta versión.
    Entorno e;
    const QString ruta = e.carpeta() + QStringLiteral("/Calix.mdb");
    {
        CBaseDatos vieja;
        vieja.Crear(ruta);
        for (const auto& t : EsquemaLocal()) {
            TablaDef copia = t;
            // The indexes use this column, so the start has to add it before creating them.
            copia.campos.removeIf([](const CampoDef& c) { return c.nombre == "par_Enviado"; });
            vieja.Ejecutar(sentenciaAnterior(copia));
        }
        vieja.Ejecutar(QStringLiteral(
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN) "
            "VALUES (20123456789, 3, 1, 2, 3, 4)"));
        // Takes the name of a current index but covers other columns. Looking only at whether the
        // name exists would leave this one in place.
        vieja.Ejecutar(QStringLiteral("CREATE INDEX %1 ON Parcelas (cuit, numero, par_Cargado)")
                           .arg(IndicesLocales().last().nombre));
    }
    QVERIFY(e.arrancar());
    QVERIFY(e.mensajes.mostrados.isEmpty());
    CBaseDatos& b = e.sesion().conexionLocal;
    QCOMPARE(indices(b), esperados);
    QCOMPARE(b.Escalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    b.Cerrar();
    e.sesion().conexionSistema.Cerrar();
    e.sesion().conexionHost.Cerrar();
    // Con los índices ya hechos el arranque no escribe: arranca aunque otro programa esté
    // escribiendo en el archivo.
    CBaseDatos otro;
    // Abrir returns 0 when the file opened.
    QCOMPARE(otro.Abrir(ruta, {}, false, false), 0);
    // SQLite admits a single writer at a time, so with this transaction open a start that tried to
    // write would run into the lock.
    Transaccion escribiendo(otro);
    QVERIFY(e.arrancar());
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_esquema::baseAMediasSeBorra() {
    Entorno e;
    // Una carpeta en lugar del diario impide crear las tablas: el archivo queda a medias.
    QVERIFY(QDir(e.carpeta()).mkdir(QStringLiteral("Calix.mdb-journal")));
    QVERIFY(!e.arrancar());
    // A half-made file left behind would be taken for an existing database at the next start; once
    // removed, creation begins again from nothing.
    QVERIFY(!QFile::exists(e.carpeta() + QStringLiteral("/Calix.mdb")));
    // The failure is reported exactly once, not by each step that notices it.
    QCOMPARE(e.mensajes.textos().size(), 1);
    QVERIFY(!e.sesion().conexionHost.EstaAbierta());
}

// Nothing here uses widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_esquema)
#include "tst_esquema.moc"
