/*
 * Checks the functions that build the postal code and locality queries, and the lookups that
 * return one code or one district name, by running them against the system database. Two tests add
 * rows of their own so that the exact results can be worked out by hand; the third only reads the
 * data already there. Each test builds its own Sistema first, because every query goes through
 * that session's conexionSistema.
 */
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include "parcel/CapturaParcela.h"
#include "services/ConsultaInterna.h"
#include "support/Entorno.h"

using namespace captura;

namespace {

// Entorno arrancado: Sistema.mdb abierta, copia propia de la prueba.
struct Sistema {
    Entorno e;
    // A constructor cannot report failure through QVERIFY, so qFatal ends the whole program before
    // a test can use a session that did not start.
    Sistema() {
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba");
        }
    }
    Sesion& s() { return e.sesion(); }
};

// Returns one column as text in row order, so comparing the list checks sorting and repeated rows
// as well as content. A query with no rows gives an empty list.
QStringList columna(CBaseDatos& base, const QString& sql, int indice) {
    auto q = consulta::Ejecutar(base.db(), sql, {});
    QStringList r;
    while (q.next()) {
        r << q.value(indice).toString();
    }
    return r;
}

}  // namespace

// Listas de códigos postales y localidades, y los datos de la provincia que se entregan.
class tst_listasDomicilio : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void listas();
    void nombrePartido();
    void provinciaEntregada();
};

void tst_listasDomicilio::listas() {
    // Un partido chico armado a mano: A tiene dos códigos, 1900 abarca A y B, D no tiene
    // vínculo y E sólo está en el partido vecino.
    Sistema c;
    CBaseDatos& sis = c.s().conexionSistema;
    sis.Ejecutar(
        QStringLiteral("INSERT INTO Partidos VALUES (900, 'Cañada Ñandú'), (901, 'Vecino')"));
    sis.Ejecutar(QStringLiteral(
        "INSERT INTO localidad VALUES (90001, 'ZÁRATE DEL SUR'), (90002, 'ALDEA O''BRIEN'), "
        "(90003, 'MONTE CHICO'), (90004, 'SIN VÍNCULO'), (90005, 'DEL VECINO')"));
    // 1901 goes in before 1900, so the ascending order expected below cannot come from insertion
    // order.
    sis.Ejecutar(QStringLiteral(
        "INSERT INTO CPostal_lnk_pdos (id_cpostal, id_localidad, id_partido) VALUES "
        "(1901, 90001, 900), (1900, 90001, 900), (1900, 90002, 900), (1902, 90003, 900), "
        "(1950, 90005, 901)"));

    auto q = consulta::Ejecutar(sis.db(), ConsultaCodigosPostales(900), {});
    // The name is compared without regard to case, as QSqlRecord::indexOf also does in the
    // locality checks.
    QCOMPARE(q.record().fieldName(0).compare(QStringLiteral("id_CPostal"), Qt::CaseInsensitive), 0);
    // District 900 has four links but three codes: 1900 appears once despite its two localities,
    // and 1950 stays out because it belongs to 901.
    QCOMPARE(columna(sis, ConsultaCodigosPostales(900), 0),
             (QStringList{QStringLiteral("1900"), QStringLiteral("1901"), QStringLiteral("1902")}));

    auto l = consulta::Ejecutar(sis.db(), ConsultaLocalidades(900), {});
    QVERIFY(l.record().indexOf(QStringLiteral("Id_Localidad")) >= 0);
    QVERIFY(l.record().indexOf(QStringLiteral("T_Localidad")) >= 0);
    // Ordenadas por nombre, una vez por vínculo.
    QCOMPARE(columna(sis, ConsultaLocalidades(900), 1),
             (QStringList{QStringLiteral("ALDEA O'BRIEN"), QStringLiteral("MONTE CHICO"),
                          QStringLiteral("ZÁRATE DEL SUR"), QStringLiteral("ZÁRATE DEL SUR")}));
    // The order follows the names, ALDEA before ZÁRATE; sorting by id would put 90001 first.
    QCOMPARE(columna(sis, ConsultaLocalidadesDeCodigo(900, 1900), 0),
             (QStringList{QStringLiteral("90002"), QStringLiteral("90001")}));
    // Code 1950 has a locality, but only in 901, so the query must filter by district as well as
    // by code.
    QCOMPARE(columna(sis, ConsultaLocalidadesDeCodigo(900, 1950), 0), QStringList{});
    QCOMPARE(columna(sis, ConsultaLocalidades(902), 0), QStringList{});

    QCOMPARE(CodigoPostalDeLocalidad(c.s(), 900, 90002), 1900);
    // 90001 is linked to both codes, and either answer is accepted.
    QVERIFY(QList<qint32>({1900, 1901}).contains(CodigoPostalDeLocalidad(c.s(), 900, 90001)));
    // Zero means no code was found: 90004 has no link at all, and 90005 has one only in 901, where
    // the same lookup gives 1950.
    QCOMPARE(CodigoPostalDeLocalidad(c.s(), 900, 90004), 0);
    QCOMPARE(CodigoPostalDeLocalidad(c.s(), 900, 90005), 0);
    QCOMPARE(CodigoPostalDeLocalidad(c.s(), 901, 90005), 1950);
}

void tst_listasDomicilio::nombrePartido() {
    Sistema c;
    c.s().conexionSistema.Ejecutar(
        QStringLiteral("INSERT INTO Partidos VALUES (900, 'Cañada Ñandú')"));
    QCOMPARE(NombrePartido(c.s(), 900), QStringLiteral("Cañada Ñandú"));
    QCOMPARE(NombrePartido(c.s(), 999), QString());
    QVERIFY(!NombrePartido(c.s(), 55).isEmpty());
    // El texto de Sistema.mdb se lee con sus letras, sin pasar dos veces por una codificación.
    QCOMPARE(NombrePartido(c.s(), 31), QStringLiteral("Corenubría"));
}

void tst_listasDomicilio::provinciaEntregada() {
    // Sistema.mdb tal como se entrega: cualquier archivo de parcelas de la provincia se puede
    // cargar, y los datos tienen los casos que las listas deben manejar.
    Sistema c;
    CBaseDatos& sis = c.s().conexionSistema;
    auto numero = [&](const char* sql) { return sis.Escalar(QString::fromUtf8(sql)).toLongLong(); };
    QCOMPARE(numero("SELECT count(*) FROM Partidos WHERE codpartido BETWEEN 1 AND 135"), 135);
    // A district counts as covered only if a link leads to an existing locality.
    QCOMPARE(numero("SELECT count(*) FROM Partidos p WHERE NOT EXISTS (SELECT 1 FROM "
                    "CPostal_lnk_pdos a, localidad b WHERE a.id_localidad = b.id_localidad "
                    "AND a.id_partido = p.codpartido)"),
             0);
    QVERIFY(numero("SELECT count(*) FROM localidad") >= 2000);
    QVERIFY(numero("SELECT count(*) FROM CPostal_lnk_pdos") >= 3000);
    QCOMPARE(numero("SELECT count(*) FROM CPostal_lnk_pdos a WHERE NOT EXISTS (SELECT 1 FROM "
                    "localidad b WHERE b.id_localidad = a.id_localidad)"),
             0);
    // Each inner row is one repeated group, so the outer count is the number of groups. At least
    // one locality must have several links in a district, like 90001 in listas.
    QVERIFY(numero("SELECT count(*) FROM (SELECT 1 FROM CPostal_lnk_pdos GROUP BY id_partido, "
                   "id_localidad HAVING count(*) > 1)") > 0);
    // Likewise, at least one code must cover several localities of a district, like 1900.
    QVERIFY(numero("SELECT count(*) FROM (SELECT 1 FROM CPostal_lnk_pdos GROUP BY id_partido, "
                   "id_cpostal HAVING count(*) > 1)") > 0);
    QVERIFY(numero("SELECT count(*) FROM localidad WHERE length(t_localidad) > 50") > 0);
    QVERIFY(!columna(sis, ConsultaLocalidades(55), 1).isEmpty());

    bool conAcentos = false;
    for (const QString& nombre :
         columna(sis,
                 QStringLiteral("SELECT t_localidad FROM localidad UNION ALL "
                                "SELECT partido FROM Partidos"),
                 0)) {
        for (QChar ch : nombre) {
            QVERIFY2(ch.unicode() < 256, qPrintable(nombre));
            conAcentos = conAcentos || ch.unicode() > 127;
        }
    }
    // Plain ASCII names would also pass the limit of 256, so this requires at least one character
    // above 127.
    QVERIFY(conAcentos);
}

QTEST_GUILESS_MAIN(tst_listasDomicilio)
#include "tst_listasDomicilio.moc"
