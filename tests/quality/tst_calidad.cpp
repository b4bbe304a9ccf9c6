/*
 * Exercises the quality analysis of streets and parcels: normalised keys and edit distance first,
 * then grouping of spellings, duplicates, odd numbers and postal codes, and last the unification
 * of spellings, its undo, the warning and the CSV. The database tests build a fresh Caso, insert
 * parcels, call the analysis on its session and compare the findings turned into text. Unification
 * tests also read the parcels and the history back, since a rejected operation must leave both as
 * they were. Undo depends on the operator and on nobody having changed the parcels in between.
 */
#include <QSettings>
#include <QtTest>

#include "data/general.h"
#include "history/Historial.h"
#include "quality/Calidad.h"
#include "quality/Normalizacion.h"
#include "services/ErrorBase.h"
#include "support/Entorno.h"

using namespace calidad;

namespace {

// Lote 1 elegido, vacío; cada parcela se agrega cargada con su domicilio.
struct Caso {
    Entorno e;
    int partida = 0;

    // The operator is set because the last unification is looked up per operator; the undo test
    // switches to another name and back.
    Caso() {
        e.arrancarEnLote(1);
        s().operador = QStringLiteral("ana");
    }
    Sesion& s() { return e.sesion(); }
    CBaseDatos& local() { return s().conexionLocal; }
    // Devuelve el rowid.
    qint64 parcela(const QString& calle, qint32 numero = 100, qint32 partido = 55,
                   qint32 codigo = 4620, const QString& localidad = QStringLiteral("CENTRO"),
                   bool medio = false, bool enviada = false) {
        // The partida goes up with each insertion, so parcels that share an address remain
        // different parcels. Planilla and lot stay at 1, and the row starts as loaded, located
        // and, unless asked otherwise, not sent.
        local().Ejecutar(
            QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, "
                           "par_ParN, par_Cargado, par_NoUbicada, par_Enviado, par_Calle, "
                           "par_Nro, par_Medio, par_CodPo, par_Localidad) VALUES "
                           "(?,1,1,?,?,0,1,0,?,?,?,?,?,?)"),
            {s().cuitActual.toLongLong(), partido, ++partida, enviada ? 1 : 0, calle, numero,
             medio ? 1 : 0, codigo, localidad});
        // The row just inserted has the highest rowid, as these tests do not delete parcels.
        return local().Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
    }
    // Numbers go 100, 110, 120 and so on, so one call creates no duplicate addresses. A second
    // call with the same street and partido starts again at 100 and would.
    void parcelas(const QString& calle, int cuantas, qint32 partido = 55) {
        for (int i = 0; i < cuantas; ++i) {
            parcela(calle, 100 + 10 * i, partido);
        }
    }
    QString calle(qint64 id) {
        return local()
            .Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE rowid=?"), {id})
            .toString();
    }
    qint64 contar(const QString& sql, const QVariantList& p = {}) {
        return local().Escalar(sql, p).toLongLong();
    }
    // QSettings writes its pending changes when destroyed, so the value is in the file by the time
    // this returns.
    void configurar(const QString& clave, const QVariant& valor) {
        QSettings ini(s().Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
        ini.setValue(clave, valor);
    }
};

// Un grupo como texto: "calle 55: A (3), B (1)".
QStringList textoGrupos(const Resultado& r) {
    QStringList t;
    for (const GrupoCalle& g : r.calles) {
        QStringList formas;
        for (const Ortografia& o : g.ortografias) {
            formas << QStringLiteral("%1 (%2)").arg(o.calle).arg(o.parcelas);
        }
        t << QStringLiteral("%1 %2: %3")
                 .arg(g.probable ? "probable" : "calle")
                 .arg(g.partido)
                 .arg(formas.join(QStringLiteral(", ")));
    }
    return t;
}

// Las parcelas de los hallazgos como "calle número".
QStringList parcelasDe(const QList<Hallazgo>& hallazgos) {
    QStringList t;
    for (const Hallazgo& h : hallazgos) {
        QStringList p;
        for (const ParcelaHallada& x : h.parcelas) {
            p << QStringLiteral("%1 %2%3").arg(x.calle).arg(x.numero).arg(x.medio ? "½" : "");
        }
        t << p.join(QStringLiteral(" | "));
    }
    return t;
}

}  // namespace

class tst_calidad : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void clave_data();
    void clave();
    void abreviaturasDelSupervisor();
    void distancia_data();
    void distancia();
    void grupos_data();
    void grupos();
    void duplicados();
    void numeros_data();
    void numeros();
    void codigos();
    void unificarYDeshacer();
    void enviadasNoCambian();
    void deshacerDespuesDeOtroCambio();
    void unificarRechazos_data();
    void unificarRechazos();
    void avisoAntesDeGenerar();
    void csv();
};

// ------------------------------------------------------------------ clave de la calle

void tst_calidad::clave_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("misma");
    QTest::newRow("mayúsculas") << "SARMIENTO"
                                << "Sarmiento" << true;
    QTest::newRow("blanco al final") << "SARMIENTO "
                                     << "SARMIENTO" << true;
    QTest::newRow("blancos de más") << "25  de   Mayo"
                                    << "25 DE MAYO" << true;
    QTest::newRow("acentos") << "SAN MARTÍN"
                             << "san martin" << true;
    QTest::newRow("diéresis y eñe") << "GÜEMES PEÑA"
                                    << "GUEMES PENA" << true;
    // A full stop separates words even with no blank after it, while the apostrophe of the next
    // row disappears and joins its two sides.
    QTest::newRow("puntos") << "AV.SAN MARTIN"
                            << "AV SAN MARTIN" << true;
    QTest::newRow("apóstrofo") << "O'HIGGINS"
                               << "OHIGGINS" << true;
    QTest::newRow("AV") << "AV. SAN MARTÍN"
                        << "AVENIDA SAN MARTIN" << true;
    QTest::newRow("AVDA") << "Avda San Martin"
                          << "AVENIDA SAN MARTIN" << true;
    QTest::newRow("GRAL") << "GRAL. PAZ"
                          << "GENERAL PAZ" << true;
    QTest::newRow("PJE") << "PJE LOS ÁLAMOS"
                         << "PASAJE LOS ALAMOS" << true;
    QTest::newRow("DR") << "DR. ALEM"
                        << "DOCTOR ALEM" << true;
    QTest::newRow("PTE") << "PTE PERON"
                         << "PRESIDENTE PERÓN" << true;
    QTest::newRow("CNEL") << "CNEL. SUÁREZ"
                          << "CORONEL SUAREZ" << true;
    QTest::newRow("STA") << "STA. FE"
                         << "SANTA FE" << true;
    // The change from letters to digits is a word boundary, so the number can be compared on its
    // own.
    QTest::newRow("letras y cifras pegadas") << "CALLE12"
                                             << "CALLE 12" << true;
    QTest::newRow("ceros a la izquierda") << "CALLE 012"
                                          << "CALLE 12" << true;
    // The sign º has to vanish; turned into an o it would give NO and a different key.
    QTest::newRow("Nº") << "CALLE Nº 5"
                        << "CALLE N 5" << true;
    // Dropping zeros applies only on the left: 012 equals 12, but 120 is another street.
    QTest::newRow("calle 12 y 120") << "CALLE 12"
                                    << "CALLE 120" << false;
    QTest::newRow("números vecinos") << "CALLE 12"
                                     << "CALLE 13" << false;
    QTest::newRow("bis") << "SAN MARTIN"
                         << "SAN MARTIN BIS" << false;
    QTest::newRow("avenida y calle") << "AV. SAN MARTIN"
                                     << "SAN MARTIN" << false;
    // Abbreviations are expanded only as whole words. Replacing the text AV wherever it appears
    // would turn AVELLANEDA into exactly the second value.
    QTest::newRow("abreviatura dentro de una palabra") << "AVELLANEDA"
                                                       << "AVENIDAELLANEDA" << false;
}

void tst_calidad::clave() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, misma);
    // Built without a folder, the table must already hold the program's own abbreviations, or rows
    // such as AV and GRAL would fail.
    const Abreviaturas abreviaturas;
    const QString ka = ClaveNormalizada(a, abreviaturas);
    const QString kb = ClaveNormalizada(b, abreviaturas);
    // Covers both directions: equal keys where misma is true and different keys where it is false.
    // On failure both keys are shown.
    QVERIFY2((ka == kb) == misma, qPrintable(ka + QStringLiteral(" / ") + kb));
}

void tst_calidad::abreviaturasDelSupervisor() {
    // La tabla de la carpeta se suma a la del programa; mayúsculas, acentos y puntos no cuentan.
    QTemporaryDir carpeta;
    QFile archivo(carpeta.filePath(QString::fromLatin1(kArchivoAbreviaturas)));
    QVERIFY(archivo.open(QIODevice::WriteOnly));
    // A comment, a line without an equals sign and one without an abbreviation are mixed in. MTRO
    // comes after them, so its expansion shows that reading goes on past such lines.
    archivo.write("; agregadas\nPzla.=Plazoleta\nsin igual\n=NADA\nMTRO=MAESTRO\n");
    // Closing flushes what is still buffered; the table is loaded from the same file on the next
    // line.
    archivo.close();
    const Abreviaturas a = Abreviaturas::DeCarpeta(carpeta.path());
    QCOMPARE(ClaveNormalizada(QStringLiteral("PZLA ITALIA"), a),
             ClaveNormalizada(QStringLiteral("PLAZOLETA ITALIA"), a));
    QCOMPARE(ClaveNormalizada(QStringLiteral("Mtro. Ángel"), a), QStringLiteral("MAESTRO ANGEL"));
    // AV is not in the file, so this shows that the folder's table adds to the built-in one
    // instead of replacing it.
    QCOMPARE(ClaveNormalizada(QStringLiteral("AV. MITRE"), a), QStringLiteral("AVENIDA MITRE"));
    // Sin el archivo, la del programa.
    const Abreviaturas sola = Abreviaturas::DeCarpeta(carpeta.filePath(QStringLiteral("no")));
    QCOMPARE(ClaveNormalizada(QStringLiteral("PZLA ITALIA"), sola), QStringLiteral("PZLA ITALIA"));
}

void tst_calidad::distancia_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("esperada");  // con máximo 2; 3 es "más de 2"
    QTest::newRow("igual") << "SARMIENTO"
                           << "SARMIENTO" << 0;
    QTest::newRow("falta una") << "SARMENTO"
                               << "SARMIENTO" << 1;
    QTest::newRow("sobra una") << "SARMIIENTO"
                               << "SARMIENTO" << 1;
    QTest::newRow("cambiada") << "SARNIENTO"
                              << "SARMIENTO" << 1;
    // Swapping two neighbouring letters costs 1, not the 2 that separate replacements would cost.
    QTest::newRow("vecinas cruzadas") << "SRAMIENTO"
                                      << "SARMIENTO" << 1;
    // One swap, RA for AR, plus the missing I.
    QTest::newRow("dos") << "SRAMENTO"
                         << "SARMIENTO" << 2;
    QTest::newRow("lejos") << "BELGRANO"
                           << "SARMIENTO" << 3;
    // The lengths alone differ by 4, already over the maximum, so the result is 3, the maximum
    // plus one, and not the real distance.
    QTest::newRow("largos distintos") << "SAN MARTIN"
                                      << "SAN MARTIN BIS" << 3;
}

void tst_calidad::distancia() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, esperada);
    QCOMPARE(Distancia(a, b, 2), esperada);
    // The distance must not depend on the order of the arguments.
    QCOMPARE(Distancia(b, a, 2), esperada);
}

// ------------------------------------------------------------------ grupos de calles

void tst_calidad::grupos_data() {
    QTest::addColumn<QStringList>("formas");  // "calle=cuantas" o "calle=cuantas@partido"
    QTest::addColumn<QStringList>("esperados");
    // The most used spelling comes first. The two with one parcel each follow in character order,
    // capitals before lower case. BELGRANO has a single spelling and forms no group.
    QTest::newRow("mayúsculas, acentos y blancos")
        << QStringList{"SARMIENTO=3", "Sarmiento=1", "SARMIENTO =1", "BELGRANO=4"}
        << QStringList{"calle 55: SARMIENTO (3), SARMIENTO  (1), Sarmiento (1)"};
    // MITRE alone has another key, since the word AVENIDA counts, and stays out however many
    // parcels it has.
    QTest::newRow("abreviaturas") << QStringList{"AV. MITRE=2", "AVENIDA MITRE=1", "MITRE=5"}
                                  << QStringList{"calle 55: AV. MITRE (2), AVENIDA MITRE (1)"};
    // The misspelling has its own key, at distance 1. The sure group is still reported by itself,
    // and the probable one repeats its spellings and adds the doubtful one.
    QTest::newRow("errata de una mucho más usada: probable")
        << QStringList{"SARMIENTO=10", "Sarmento=1", "SARMIENTO =1"}
        << QStringList{"calle 55: SARMIENTO (10), SARMIENTO  (1)",
                       "probable 55: SARMIENTO (10), SARMIENTO  (1), Sarmento (1)"};
    // Two letters differ, both V written as B. Nine letters are enough to accept that, and 10
    // parcels against 2 enough to take one as the error of the other.
    QTest::newRow("dos letras en una calle larga")
        << QStringList{"RIVADAVIA=10", "RIBADABIA=2"}
        << QStringList{"probable 55: RIVADAVIA (10), RIBADABIA (2)"};
    // Also two letters apart, but in a word of six, where such a difference may well be another
    // name.
    QTest::newRow("dos letras en una calle corta: aparte")
        << QStringList{"MORENO=10", "MORANA=1"} << QStringList{};
    // At distance 1, but 4 parcels against 1 do not mark either spelling as the mistaken one.
    QTest::newRow("no mucho más usada: aparte")
        << QStringList{"RIVADAVIA=4", "RIVADAVA=1"} << QStringList{};
    // CALLE 12 and CALLE 13 are one character apart, yet a different number is a different street
    // and not a misspelling.
    QTest::newRow("calles numeradas: aparte")
        << QStringList{"CALLE 12=10", "CALLE 13=1", "CALLE 120=1", "CALLE 2=1"} << QStringList{};
    QTest::newRow("bis: aparte") << QStringList{"SAN MARTIN=10", "SAN MARTIN BIS=1"}
                                 << QStringList{};
    // SUR and SUD differ in one letter, but with three letters one change is too much to call it
    // an error.
    QTest::newRow("clave corta: sin erratas") << QStringList{"SUR=10", "SUD=1"} << QStringList{};
    // Were the partidos mixed, sarmiento would join SARMIENTO. Inside partido 14 the two spellings
    // have one parcel each, so neither prevails.
    QTest::newRow("otro partido: aparte")
        << QStringList{"SARMIENTO=10", "Sarmento=1@14", "sarmiento=1@14"} << QStringList{};
}

void tst_calidad::grupos() {
    QFETCH(QStringList, formas);
    QFETCH(QStringList, esperados);
    Caso c;
    for (const QString& f : formas) {
        // For example, Sarmento=1@14 gives the street Sarmento, one parcel and partido 14; without
        // the at sign the partido is 55. The street is not trimmed, because the blank in SARMIENTO
        // =1 is part of the case.
        const QString calle = f.section(u'=', 0, 0);
        const QString resto = f.section(u'=', 1);
        const int cuantas = resto.section(u'@', 0, 0).toInt();
        const int partido = resto.contains(u'@') ? resto.section(u'@', 1).toInt() : 55;
        c.parcelas(calle, cuantas, partido);
    }
    QCOMPARE(textoGrupos(Analizar(c.s())), esperados);
}

// ------------------------------------------------------------------ parcelas

void tst_calidad::duplicados() {
    Caso c;
    c.parcela(QStringLiteral("MITRE"), 100);
    c.parcela(QStringLiteral("MITRE"), 100);
    c.parcela(QStringLiteral("Mitre "), 100);                                  // otra forma
    c.parcela(QStringLiteral("MITRE"), 100, 55, 4620, "CENTRO", true);         // y 1/2
    c.parcela(QStringLiteral("MITRE"), 100, 55, 4620, "PLAYA");                // otra localidad
    c.parcela(QStringLiteral("MITRE"), 100, 14);                               // otro partido
    c.parcela(QStringLiteral("MITRE"), 100, 55, 4620, "CENTRO", false, true);  // enviada
    c.parcela(QStringLiteral("MITRE"), 0);                                     // sin número
    c.parcela(QStringLiteral("MITRE"), 0);
    c.parcela(QStringLiteral("MITRE"), 200);
    const Resultado r = Analizar(c.s());
    // Street spellings are compared by key, so the form with a trailing blank is included. Half
    // number, locality, partido and sent state each keep a parcel out, and the two with number 0
    // do not pair up, since 0 means no number.
    QCOMPARE(parcelasDe(r.duplicados), QStringList{"MITRE 100 | MITRE 100 | Mitre  100"});
    QCOMPARE(r.duplicados[0].tipo, TipoHallazgo::Duplicado);
    QCOMPARE(r.duplicados[0].calle, QStringLiteral("MITRE"));
}

void tst_calidad::numeros_data() {
    QTest::addColumn<QList<int>>("numeros");
    QTest::addColumn<QStringList>("fuera");
    QList<int> comunes;
    // Eleven numbers, from 100 to 2400 in steps of 230.
    for (int n = 100; n <= 2400; n += 230) {
        comunes << n;
    }
    QTest::newRow("99999 en una calle de 100 a 2400")
        << (QList<int>(comunes) << 99999) << QStringList{"SOLER 99999"};
    QTest::newRow("sin nada raro") << comunes << QStringList{};
    // Three high numbers among fifteen support each other, and 1 is close enough to the start of
    // the street.
    QTest::newRow("unos pocos altos juntos no son raros")
        << (QList<int>(comunes) << 5000 << 5200 << 5400 << 1) << QStringList{};
    // With four numbers there is too little to tell what is usual, so not even 99999 is reported.
    QTest::newRow("pocos números: no se juzga")
        << QList<int>{100, 200, 300, 99999} << QStringList{};
    // Una calle corta: dos cuadras de ancho como mínimo, 700 no es raro.
    QTest::newRow("calle corta") << QList<int>{100, 120, 140, 160, 180, 700} << QStringList{};
    // Same street as above, but 4000 is far beyond the margin that 700 still fits in.
    QTest::newRow("calle corta y un número lejano")
        << QList<int>{100, 120, 140, 160, 180, 4000} << QStringList{"SOLER 4000"};
    // Eight parcels but only four with a number, so the street is not judged, as in the case of
    // few numbers.
    QTest::newRow("los sin número no cuentan")
        << QList<int>{0, 0, 0, 0, 100, 200, 300, 99999} << QStringList{};
}

void tst_calidad::numeros() {
    QFETCH(QList<int>, numeros);
    QFETCH(QStringList, fuera);
    Caso c;
    for (int n : numeros) {
        c.parcela(QStringLiteral("SOLER"), n);
    }
    const Resultado r = Analizar(c.s());
    QStringList hallados;
    for (const Hallazgo& h : r.fueraDeRango) {
        // The list fueraDeRango also carries findings about postal codes, which have their own
        // test.
        if (h.tipo == TipoHallazgo::Numero) {
            hallados << parcelasDe({h});
        }
    }
    // The odd numbers of a street come together in one finding, hence a single string joined with
    // bars.
    QCOMPARE(hallados, fuera.isEmpty() ? QStringList{} : QStringList{fuera.join(" | ")});
}

void tst_calidad::codigos() {
    Caso c;
    // ALSINA: cuatro de cinco en 4620 CENTRO; una con otro código y otra con otra localidad.
    for (int i = 0; i < 6; ++i) {
        // With the two parcels added below there are eight: seven have the code 4620 and seven the
        // locality CENTRO, so each odd one differs from the rest in just one of the two.
        c.parcela(QStringLiteral("ALSINA"), 100 + i);
    }
    c.parcela(QStringLiteral("ALSINA"), 300, 55, 4621, "CENTRO");
    c.parcela(QStringLiteral("Alsina"), 302, 55, 4620, "PLAYA");
    // Una calle que cruza dos localidades por mitades: nada que decir.
    for (int i = 0; i < 4; ++i) {
        // Four parcels on each side leave no prevailing code or locality to compare with.
        c.parcela(QStringLiteral("COLON"), 100 + i, 55, 4620, "CENTRO");
        c.parcela(QStringLiteral("COLON"), 900 + i, 55, 4621, "PLAYA");
    }
    const Resultado r = Analizar(c.s());
    QStringList hallados;
    for (const Hallazgo& h : r.fueraDeRango) {
        if (h.tipo == TipoHallazgo::Codigo) {
            // Both odd parcels end up in the same finding, although one is written Alsina, because
            // the street is taken by its key.
            hallados << parcelasDe({h});
        }
    }
    QCOMPARE(hallados, QStringList{"ALSINA 300 | Alsina 302"});
}

// ------------------------------------------------------------------ unificar

void tst_calidad::unificarYDeshacer() {
    Caso c;
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i) {
        ids << c.parcela(QStringLiteral("SARMIENTO"), 100 + i);
    }
    ids << c.parcela(QStringLiteral("Sarmiento"), 200);
    ids << c.parcela(QStringLiteral("SARMIENTO "), 300);
    const qint64 otroPartido = c.parcela(QStringLiteral("Sarmiento"), 200, 14);
    const Resultado antes = Analizar(c.s());
    QCOMPARE(antes.calles.size(), 1);
    const GrupoCalle g = antes.calles[0];
    QStringList origenes;
    for (const Ortografia& o : g.ortografias) {
        origenes << o.calle;
    }
    // Counted beforehand so that the check below measures only what the unification adds, whatever
    // the history already held.
    const qint64 eventosAntes = c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos"));
    // The sources include SARMIENTO itself, but the result is 2 and not 6: parcels that already
    // have the proposed spelling are neither changed nor counted.
    QCOMPARE(Unificar(c.s(), g.partido, origenes, g.propuesta()), 2);
    for (qint64 id : ids) {
        QCOMPARE(c.calle(id), QStringLiteral("SARMIENTO"));
    }
    // The unification keeps to the partido of the group, so the same spelling in partido 14 stays.
    QCOMPARE(c.calle(otroPartido), QStringLiteral("Sarmiento"));
    QCOMPARE(Analizar(c.s()).calles.size(), 0);
    // Una fila del lote y una por parcela, con la calle de antes y la de después.
    QCOMPARE(c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos")), eventosAntes + 3);
    QStringList filas;
    for (const historial::Fila& f :
         historial::Consultar(c.local(), c.s().cuitActual.toLongLong(), 1, {})) {
        // The four texts go in a single arg call, so a percent sign inside a street would not be
        // taken for a placeholder. Parcel rows have a quantity of 0; the row of the lot has no
        // column or values and carries the total, 2.
        filas << QStringLiteral("%1 %2:%3>%4 %5")
                     .arg(historial::NombreTipo(f.tipo), f.columna, f.antes.toString(),
                          f.despues.toString())
                     .arg(f.cantidad);
    }
    // The extra parentheses are needed: the macro would otherwise split the list at its commas.
    QCOMPARE(filas,
             (QStringList{"Unificación par_Calle:Sarmiento>SARMIENTO 0",
                          "Unificación par_Calle:SARMIENTO >SARMIENTO 0", "Unificación :> 2"}));

    // Un solo deshacer vuelve todo y queda en el historial.
    const std::optional<UnificacionHecha> u = UltimaUnificacion(c.s());
    QVERIFY(u);
    QCOMPARE(u->parcelas, 2);
    // Only spellings that really changed are listed as sources, so the target does not appear on
    // the left.
    QCOMPARE(u->detalle, QStringLiteral("SARMIENTO , Sarmiento -> SARMIENTO"));
    // Otro operador no la ve como suya.
    c.s().operador = QStringLiteral("beto");
    QVERIFY(!UltimaUnificacion(c.s()));
    // Back to the operator who unified, before undoing.
    c.s().operador = QStringLiteral("ana");
    QCOMPARE(DeshacerUnificacion(c.s(), *u), 2);
    QCOMPARE(c.calle(ids[4]), QStringLiteral("Sarmiento"));
    QCOMPARE(c.calle(ids[5]), QStringLiteral("SARMIENTO "));
    QCOMPARE(c.calle(ids[0]), QStringLiteral("SARMIENTO"));
    // Beyond the individual streets, the analysis must give again the same groups, with the same
    // counts and order.
    QCOMPARE(textoGrupos(Analizar(c.s())), textoGrupos(antes));
    QCOMPARE(c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos WHERE tipo=3")), 3);
    // Once undone, the unification is no longer offered, so it cannot be undone twice.
    QVERIFY(!UltimaUnificacion(c.s()));
}

void tst_calidad::enviadasNoCambian() {
    Caso c;
    const qint64 pendiente = c.parcela(QStringLiteral("Sarmiento"), 100);
    const qint64 enviada =
        c.parcela(QStringLiteral("Sarmiento"), 200, 55, 4620, "CENTRO", false, true);
    const qint64 noUbicadaId = c.parcela(QStringLiteral("Sarmiento"), 300);
    c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_NoUbicada=1 WHERE rowid=?"),
                       {noUbicadaId});
    // Partido 0 covers any partido: the parcels are in 55 and two of them change. As the sent one
    // keeps its street, the second is the parcel marked as not located, which is unified like the
    // rest.
    QCOMPARE(Unificar(c.s(), 0, {QStringLiteral("Sarmiento")}, QStringLiteral("SARMIENTO")), 2);
    QCOMPARE(c.calle(pendiente), QStringLiteral("SARMIENTO"));
    QCOMPARE(c.calle(enviada), QStringLiteral("Sarmiento"));
    // Sólo enviadas: nada que unificar, y no se escribe nada.
    const qint64 eventos = c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos"));
    try {
        Unificar(c.s(), 55, {QStringLiteral("Sarmiento")}, QStringLiteral("SARMIENTO"));
        QFAIL("unificó sólo enviadas");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.descripcion(), kSinUnificar);
    }
    QCOMPARE(c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos")), eventos);
    QCOMPARE(c.calle(enviada), QStringLiteral("Sarmiento"));
}

void tst_calidad::deshacerDespuesDeOtroCambio() {
    Caso c;
    const qint64 a = c.parcela(QStringLiteral("Sarmiento"), 100);
    const qint64 b = c.parcela(QStringLiteral("Sarmiento"), 200);
    // Both parcels change, so the undo that follows has two to restore.
    QCOMPARE(Unificar(c.s(), 55, {QStringLiteral("Sarmiento")}, QStringLiteral("SARMIENTO")), 2);
    const std::optional<UnificacionHecha> u = UltimaUnificacion(c.s());
    QVERIFY(u);
    // Después alguien cargó otra calle en una y la otra se envió.
    c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Calle='BELGRANO' WHERE rowid=?"),
                       {a});
    c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Enviado=1 WHERE rowid=?"), {b});
    try {
        DeshacerUnificacion(c.s(), *u);
        QFAIL("deshizo sobre un cambio posterior");
    } catch (const ErrorBase& e) {
        // Both parcels block the undo for different reasons: one has another street by now, the
        // other still has the unified one but was sent. Hence 2 and 2 in the message.
        QCOMPARE(e.descripcion(), kUnificacionCambiada.arg(2).arg(2));
    }
    QCOMPARE(c.calle(a), QStringLiteral("BELGRANO"));
    QCOMPARE(c.calle(b), QStringLiteral("SARMIENTO"));
    // The failed undo does not use up the unification, which is still there to be undone.
    QVERIFY(UltimaUnificacion(c.s()));
}

void tst_calidad::unificarRechazos_data() {
    QTest::addColumn<QStringList>("origenes");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("mensaje");  // un trozo del mensaje
    QTest::newRow("destino vacío") << QStringList{"Sarmiento"} << "   "
                                   << "Escriba la calle";
    // The euro sign has no place in ISO-8859-1.
    QTest::newRow("fuera de ISO-8859-1")
        << QStringList{"Sarmiento"} << QStringLiteral("SARMIENTO €") << "ISO-8859-1";
    // A tab does exist in ISO-8859-1, so the encoding check alone would let it through.
    QTest::newRow("carácter de control")
        << QStringList{"Sarmiento"} << QStringLiteral("SAR\tMIENTO") << "carácter de control";
    // There is a parcel with this spelling, but it already equals the target and nothing would
    // change.
    QTest::newRow("origen igual al destino") << QStringList{"SARMIENTO"} << "SARMIENTO"
                                             << "No hay parcelas";
    // Sources are matched exactly as written: SARMENTO is one letter away from existing streets
    // and still finds none.
    QTest::newRow("origen que no está") << QStringList{"SARMENTO"} << "SARMIENTO"
                                        << "No hay parcelas";
}

void tst_calidad::unificarRechazos() {
    QFETCH(QStringList, origenes);
    QFETCH(QString, destino);
    QFETCH(QString, mensaje);
    Caso c;
    const qint64 id = c.parcela(QStringLiteral("Sarmiento"));
    c.parcela(QStringLiteral("SARMIENTO"));
    const qint64 eventos = c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos"));
    try {
        Unificar(c.s(), 55, origenes, destino);
        QFAIL("no rechazó");
    } catch (const ErrorBase& e) {
        // Only a fragment is compared, enough to tell which rule rejected the request.
        QVERIFY2(e.descripcion().contains(mensaje), qPrintable(e.descripcion()));
    }
    QCOMPARE(c.calle(id), QStringLiteral("Sarmiento"));
    QCOMPARE(c.contar(QStringLiteral("SELECT count(*) FROM HistorialEventos")), eventos);
}

void tst_calidad::avisoAntesDeGenerar() {
    Caso c;
    // Three parcels give one finding of each of two kinds: MITRE and Mitre as spellings of one
    // street, and the repeated MITRE 100. There are too few numbers to judge.
    c.parcela(QStringLiteral("MITRE"), 100);
    c.parcela(QStringLiteral("MITRE"), 100);
    c.parcela(QStringLiteral("Mitre"), 300);
    // Sin pedirlo en Calix.ini no hay aviso.
    QCOMPARE(AvisoAntesDeGenerar(c.s()), QString());
    c.configurar(QStringLiteral("Supervision/avisarCalidad"), 1);
    // The same session gave no warning a moment ago, so the setting has to be read at each call
    // and not only at start.
    const QString aviso = AvisoAntesDeGenerar(c.s());
    QVERIFY2(aviso.contains(QStringLiteral("1 calles escritas")), qPrintable(aviso));
    QVERIFY(aviso.contains(QStringLiteral("1 domicilios duplicados")));
    QVERIFY(aviso.contains(QStringLiteral("0 números")));
    QVERIFY(aviso.endsWith(QStringLiteral("¿Genera igual?")));
    // Resueltos los hallazgos, ya no avisa.
    Unificar(c.s(), 55, {QStringLiteral("Mitre")}, QStringLiteral("MITRE"));
    // Moves the first parcel from 100 to 200, which leaves 200, 100 and 300 and no repeated
    // address.
    c.local().Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Nro=200 WHERE rowid=(SELECT "
                       "min(rowid) FROM Parcelas)"));
    QCOMPARE(AvisoAntesDeGenerar(c.s()), QString());
}

void tst_calidad::csv() {
    Caso c;
    c.parcelas(QStringLiteral("SARMIENTO"), 10);
    // Number 5000 is far from the 100 to 190 of SARMIENTO but gives no row of its own: numbers are
    // judged by street key, and this spelling has a single parcel. The total of five rows below
    // confirms it.
    c.parcela(QStringLiteral("Sarmento"), 5000);
    // The semicolon is the separator of the CSV, so this street has to come out in quotes.
    c.parcela(QStringLiteral("MITRE; 2"), 100);
    c.parcela(QStringLiteral("MITRE; 2"), 100);
    const Resultado r = Analizar(c.s());
    QByteArray texto = TextoCsv(r);
    // The text starts with the UTF-8 byte order mark, three bytes that are skipped before
    // splitting so they do not stick to the first column name.
    QVERIFY(texto.startsWith("\xEF\xBB\xBF"));
    const QStringList filas =
        QString::fromUtf8(texto.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(filas.value(0), QStringLiteral("tipo;grupo;partido;calle;parcelas;propuesta;planilla;"
                                            "partida;parcela;numero;medio;codigo_postal;"
                                            "localidad;detalle"));
    // Rows about spellings fill in the count and the proposal and leave the columns of a single
    // parcel empty. Both rows share group 1; the duplicates continue with 2, so the numbering runs
    // across kinds of finding.
    QCOMPARE(filas.mid(1, 2), (QStringList{"probable;1;55;SARMIENTO;10;SARMIENTO;;;;;;;;",
                                           "probable;1;55;Sarmento;1;SARMIENTO;;;;;;;;"}));
    // A missing row makes value return an empty string, so the test fails with a message instead
    // of reading out of the list.
    QVERIFY2(filas.value(3).startsWith(QStringLiteral("duplicado;2;55;\"MITRE; 2\";1;")),
             qPrintable(filas.value(3)));
    QVERIFY(filas.value(4).startsWith(QStringLiteral("duplicado;2;55;")));
    QCOMPARE(filas.size(), 5);

    // Al archivo: una carpeta no es un archivo y no se toca.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("calidad.csv"));
    GuardarCsv(r, ruta);
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Opened without text mode, so the comparison covers the byte order mark and the line endings
    // as well.
    QCOMPARE(f.readAll(), texto);
    QVERIFY_THROWS_EXCEPTION(ErrorBase, GuardarCsv(r, dir.path()));
}

QTEST_GUILESS_MAIN(tst_calidad)
#include "tst_calidad.moc"
