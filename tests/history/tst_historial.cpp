/*
 * Checks the change history of a lot by driving real saves, marks, undos, deletions and package
 * generation, then reading the history back through Consultar. A Caso sets up a lot with three
 * parcels, and its helpers save, read and list changes through one session, whose operator, clock
 * and lot number the tests alter between steps. An action adds one event holding a row for each
 * changed column, and an action that changes nothing adds none. Undo takes two steps:
 * UltimoDeshacible picks the event to revert, and Deshacer checks it against the parcel as it
 * stands before writing.
 */
#include <QtTest>

#include "../output/Paquete.h"
#include "data/GeneraBase.h"
#include "data/general.h"
#include "history/Historial.h"
#include "output/Generacion.h"
#include "parcel/CapturaParcela.h"
#include "services/Transaccion.h"
#include "support/Entorno.h"

using namespace historial;

Q_DECLARE_METATYPE(captura::Domicilio)

namespace {

// Lote 1 elegido con tres parcelas recién importadas (sin cargar) de la planilla 1.
struct Caso {
    Entorno e;
    // Rowids in insertion order, so ids[i] belongs to partida 100 + i.
    QList<qint64> ids;

    Caso() {
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba");
        }
        e.agregarLote(1);
        for (int i = 0; i < 3; ++i) {
            e.agregarParcela(1, 1, 100 + i);
            // Read inside the loop, while the row just added is the one with the largest rowid.
            // Reading after the loop would give the same id three times.
            ids << local().Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
        }
        s().numeroActual = 1;
        // The condition is built from the session, so the lot number has to be in place first.
        s().condicionActual = ArmarCondicion(s());
        s().operador = QStringLiteral("ana");
    }
    Sesion& s() { return e.sesion(); }
    CBaseDatos& local() { return e.sesion().conexionLocal; }
    // Reads the stored row again on each call and hands it over with the new address, so a second
    // save starts from what the first one left and not from an old copy.
    void guardar(int i, const captura::Domicilio& d = DomicilioDePrueba()) {
        captura::GuardarParcela(s(), ids[i], captura::LeerParcela(s(), ids[i]), d);
    }
    QVariantMap fila(int i) { return captura::LeerParcela(s(), ids[i]); }
    // Counts events, not changed columns: a first save adds one here even though it writes nine or
    // ten change rows.
    qint64 eventos() {
        return local()
            .Escalar(QStringLiteral("SELECT count(*) FROM HistorialEventos"))
            .toLongLong();
    }
    // Los cambios del historial del lote, del más nuevo al más viejo, como "tipo columna:a>d".
    QStringList cambios(const Filtro& f = {}) {
        QStringList r;
        for (const Fila& x : Consultar(local(), s().cuitActual.toLongLong(), 1, f)) {
            // The four texts go to one arg() call, which replaces the markers in a single pass, so
            // a value containing a percent sign is not expanded again. A null value prints as
            // nothing, which gives forms such as "Carga par_Calle:>AV. DEL PUERTO".
            r << QStringLiteral("%1 %2:%3>%4")
                     .arg(NombreTipo(x.tipo), x.columna, x.antes.toString(), x.despues.toString());
        }
        return r;
    }
};

}  // namespace

// Qt Test runs the slots in the order declared here and feeds each test from the slot of the same
// name ending in _data, if there is one. Each test builds its own environment, so none depends on
// what another left behind.
class tst_historial : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cambios_data();
    void cambios();
    void quienYCuando();
    void deshacer_data();
    void deshacer();
    void deshacerEnviada();
    void deshacerCambiadaDespues();
    void dosOperadores();
    void filtros();
    void atomicidad_data();
    void atomicidad();
    void migracion();
    void borradoDelLote();
    void generacion();
    void tamanio();
};

// ------------------------------------------------------------------ filas por cambio

void tst_historial::cambios_data() {
    QTest::addColumn<QString>("accion");
    // The order within a list does not matter for the result, because cambios() sorts both sides
    // before comparing.
    QTest::addColumn<QStringList>("filas");  // del evento más nuevo, por código de columna
    const QString hoy = QStringLiteral("2008-03-14 00:00:00");
    // Changes expected when an untouched parcel is saved with the default test address. Numbers
    // start at 0 and texts at empty, so the left side shows the state before any save. The rows
    // below reuse this list, with or without the nomenclature.
    const QStringList primerGuardado{"Carga par_Calle:>AV. DEL PUERTO",
                                     "Carga par_Nro:0>1234",
                                     "Carga par_Localidad:>PLAYA TORARIÁN",
                                     "Carga par_CodLoc:0>83",
                                     "Carga par_CodPo:0>4620",
                                     "Carga par_EstEd:0>1",
                                     "Carga par_Actividad:0>1",
                                     "Carga par_Cargado:0>1",
                                     "Carga par_Fecha:>" + hoy};
    // Sin nomenclatura todavía, el guardado la arma como la importación.
    QTest::newRow("primer guardado: sólo lo que cambió")
        << "guardar"
        << primerGuardado + QStringList{
                                "Carga par_Nomen:>055-000100-0000 -000000-00--0000 -0000 "
                                "-0000 -0000"};
    // Como la deja la importación (par_Nomen armada, sin blanco al final): guardar no la toca.
    QTest::newRow("importada: la nomenclatura no cambia") << "importada" << primerGuardado;
    // The street and locality are saved again with equal values and so give no rows. The clock
    // moves two days, from the 14th to the 16th, which is why the date appears next to the number.
    QTest::newRow("importada, otro número otro día: número y fecha")
        << "importada otro día"
        << QStringList{"Carga par_Nro:1234>77", "Carga par_Fecha:" + hoy + ">2008-03-16 00:00:00"};
    // An empty list tells cambios() to check that the event count stayed the same, instead of
    // comparing rows.
    QTest::newRow("guardar lo mismo otra vez no escribe nada")
        << "guardar dos veces" << QStringList{};
    QTest::newRow("cambiar sólo la calle: una fila")
        << "cambiar calle" << QStringList{"Carga par_Calle:AV. DEL PUERTO>SAN MARTÍN"};
    QTest::newRow("no ubicada") << "no ubicada"
                                << QStringList{"No ubicada par_NoUbicada:0>1",
                                               "No ubicada par_Cargado:0>1"};
    QTest::newRow("no ubicada otra vez no escribe nada") << "no ubicada dos veces" << QStringList{};
    // par_Cargado is absent because marking the parcel had already set it to 1. The address and
    // the date still start from empty, since the mark writes just its two columns.
    QTest::newRow("domicilio sobre una no ubicada quita la marca")
        << "guardar no ubicada"
        << QStringList{"Carga par_Calle:>AV. DEL PUERTO",
                       "Carga par_Nro:0>1234",
                       "Carga par_Localidad:>PLAYA TORARIÁN",
                       "Carga par_CodLoc:0>83",
                       "Carga par_CodPo:0>4620",
                       "Carga par_EstEd:0>1",
                       "Carga par_Actividad:0>1",
                       "Carga par_NoUbicada:1>0",
                       "Carga par_Fecha:>" + hoy,
                       "Carga par_Nomen:>055-000100-0000 -000000-00--0000 -0000 -0000 -0000"};
}

void tst_historial::cambios() {
    QFETCH(QString, accion);
    QFETCH(QStringList, filas);
    Caso c;
    // Event count just before the step under test. Cases with a preparatory save or mark refresh
    // it after that step, so the comparison at the end measures the last action alone.
    qint64 antes = 0;
    const QString importada = QStringLiteral("055-000100-0000 -000000-00--0000 -0000 -0000 -0000");
    if (accion.startsWith(QLatin1String("importada"))) {
        // Written with plain SQL, past the capture code, so it leaves no event and the save that
        // follows is the first one in the history.
        c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Nomen=?"), {importada});
        // Both cases starting with "importada" need this first save; the other-day case then makes
        // a second one on top of it.
        c.guardar(0);
    }
    if (accion == u"importada otro día") {
        antes = c.eventos();
        c.e.reloj.avanzar(2 * 86400);
        c.guardar(0, DomicilioDePrueba(QStringLiteral("AV. DEL PUERTO"), QStringLiteral("77")));
    }
    if (accion == QLatin1String("guardar")) {
        c.guardar(0);
    } else if (accion == QLatin1String("guardar dos veces")) {
        c.guardar(0);
        antes = c.eventos();
        c.guardar(0);
    } else if (accion == QLatin1String("cambiar calle")) {
        c.guardar(0);
        antes = c.eventos();
        c.guardar(0, DomicilioDePrueba(QStringLiteral("SAN MARTÍN")));
    } else if (accion == QLatin1String("no ubicada")) {
        captura::MarcarNoUbicada(c.s(), c.ids[0]);
    } else if (accion == QLatin1String("no ubicada dos veces")) {
        captura::MarcarNoUbicada(c.s(), c.ids[0]);
        antes = c.eventos();
        captura::MarcarNoUbicada(c.s(), c.ids[0]);
    } else if (accion == QLatin1String("guardar no ubicada")) {
        captura::MarcarNoUbicada(c.s(), c.ids[0]);
        antes = c.eventos();
        c.guardar(0);
    }
    if (filas.isEmpty()) {
        // The count is compared rather than the rows, because a query would still return the rows
        // of the earlier action.
        QCOMPARE(c.eventos(), antes);
        return;
    }
    // One action must give one event, however many columns it changed.
    QCOMPARE(c.eventos(), antes + 1);
    Filtro ultimo;
    // The limit counts events and not rows, so the newest event comes back with its whole set of
    // changes.
    ultimo.limiteEventos = 1;
    QStringList obtenidas = c.cambios(ultimo);
    obtenidas.sort();
    filas.sort();
    QCOMPARE(obtenidas, filas);
    if (accion.startsWith(QLatin1String("importada"))) {
        // The stored value must be the imported text exactly, with no trailing blank added by the
        // save.
        QCOMPARE(captura::ValorColumna(c.fila(0), u"par_Nomen").toString(), importada);
        // La confirmación de deshacer sólo nombra lo que vuelve, con la fecha sin hora.
        const std::optional<Deshacible> d = UltimoDeshacible(c.s());
        QVERIFY(d);
        const QString texto = TextoConfirmacion(*d);
        QVERIFY2(!texto.contains(QStringLiteral("Nomenclatura")), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("00:00:00")), qPrintable(texto));
        // The text shows the value that would return, then the current one. After a single save
        // that is empty against 14/03/2008; after the second save, two days later, it is
        // 14/03/2008 against 16/03/2008.
        QVERIFY2(
            texto.contains(accion == QLatin1String("importada")
                               ? QStringLiteral("  Fecha de carga: \"\" (ahora \"14/03/2008\")")
                               : QStringLiteral("  Fecha de carga: \"14/03/2008\" (ahora "
                                                "\"16/03/2008\")")),
            qPrintable(texto));
    }
}

void tst_historial::quienYCuando() {
    Caso c;
    // The clock is set before saving, because the event must carry the moment of the save and not
    // that of the query.
    c.e.reloj.momento = QDateTime(QDate(2026, 12, 16), QTime(5, 22, 4, 0), Qt::UTC);
    c.guardar(1);
    const QList<Fila> filas = Consultar(c.local(), c.s().cuitActual.toLongLong(), 1, {});
    QVERIFY(!filas.isEmpty());
    const Fila& f = filas.first();
    QCOMPARE(f.operador, QStringLiteral("ana"));
    QCOMPARE(f.instante, QDateTime(QDate(2026, 12, 16), QTime(5, 22, 4), Qt::UTC));
    // guardar(1) touches the second parcel, whose partida is 101.
    QCOMPARE(f.parcela, (ClaveParcela{1, 55, 101, 0}));
    QVERIFY(f.deParcela);
    QCOMPARE(f.tipo, Tipo::Captura);
}

// ------------------------------------------------------------------ deshacer

void tst_historial::deshacer_data() {
    QTest::addColumn<QString>("accion");
    QTest::newRow("guardado") << "guardar";
    QTest::newRow("marca de no ubicada") << "no ubicada";
    QTest::newRow("segundo guardado: vuelve al primero") << "guardar dos";
}

void tst_historial::deshacer() {
    QFETCH(QString, accion);
    Caso c;
    const QVariantMap importada = c.fila(0);
    // State the parcel must return to. It is the imported row for one action, and is replaced
    // below by the row after the first save when there are two.
    QVariantMap esperada = importada;
    if (accion == QLatin1String("guardar")) {
        c.guardar(0);
    } else if (accion == QLatin1String("no ubicada")) {
        captura::MarcarNoUbicada(c.s(), c.ids[0]);
    } else {
        c.guardar(0);
        esperada = c.fila(0);
        c.guardar(0, DomicilioDePrueba(QStringLiteral("OTRA CALLE"), QStringLiteral("9")));
    }
    // Un guardado de otra parcela por otro operador no es de ana.
    c.s().operador = QStringLiteral("beto");
    // This makes beto's event the newest in the lot, so picking the latest event without looking
    // at the operator would offer partida 102 instead of 100.
    c.guardar(2);
    c.s().operador = QStringLiteral("ana");

    const std::optional<Deshacible> d = UltimoDeshacible(c.s());
    QVERIFY(d);
    QCOMPARE(d->parcela.partida, 100);
    const QString texto = TextoConfirmacion(*d);
    QVERIFY2(texto.contains(QStringLiteral("partida 100")), qPrintable(texto));
    if (accion == QLatin1String("guardar dos")) {
        QVERIFY2(
            texto.contains(QStringLiteral("  Calle: \"AV. DEL PUERTO\" (ahora \"OTRA CALLE\")")),
            qPrintable(texto));
    }
    QCOMPARE(Deshacer(c.s(), *d), c.ids[0]);
    // Compares the whole row, so a column left unrestored, such as the date or the loaded mark,
    // fails here too.
    QCOMPARE(c.fila(0), esperada);

    // El deshacer es una fila más, que nombra lo deshecho y a quién.
    const QList<Fila> filas = Consultar(c.local(), c.s().cuitActual.toLongLong(), 1, {});
    QCOMPARE(filas.first().tipo, Tipo::Deshacer);
    QCOMPARE(filas.first().operador, QStringLiteral("ana"));
    // The undo event keeps the id of the event it reverted. It is read straight from the table and
    // has to match the one offered to the operator.
    const qint64 referencia =
        c.local()
            .Escalar(QStringLiteral("SELECT referencia FROM HistorialEventos WHERE id=?"),
                     {filas.first().evento})
            .toLongLong();
    QCOMPARE(referencia, d->evento);

    // Lo deshecho no se ofrece otra vez: queda lo anterior o nada.
    const std::optional<Deshacible> otro = UltimoDeshacible(c.s());
    if (accion == QLatin1String("guardar dos")) {
        // With two saves, undoing the second leaves the first on offer, and undoing that one
        // brings back the imported row.
        QVERIFY(otro);
        Deshacer(c.s(), *otro);
        QCOMPARE(c.fila(0), importada);
    }
    // Nothing is left for ana in any of the three cases: the undo events are not offered as
    // something to undo, and beto's save is not hers.
    QVERIFY(!UltimoDeshacible(c.s()));
}

void tst_historial::deshacerEnviada() {
    Caso c;
    c.guardar(0);
    const std::optional<Deshacible> d = UltimoDeshacible(c.s());
    QVERIFY(d);
    // The parcel is marked as sent after the undo was obtained, so Deshacer has to look at the row
    // again when it runs and cannot rely on the earlier answer.
    c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Enviado=1 WHERE rowid=?"),
                       {c.ids[0]});
    const QVariantMap antes = c.fila(0);
    const qint64 eventos = c.eventos();
    try {
        Deshacer(c.s(), *d);
        QFAIL("Se deshizo una parcela enviada");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.descripcion(), kYaEnviada);
    }
    // A refused undo must leave both the row and the history as they were, with no event for the
    // attempt.
    QCOMPARE(c.fila(0), antes);
    QCOMPARE(c.eventos(), eventos);
}

void tst_historial::deshacerCambiadaDespues() {
    Caso c;
    c.guardar(0);
    // Taken before beto saves the same parcel, so it describes values that are no longer the
    // current ones. Applying it would overwrite his address.
    const std::optional<Deshacible> d = UltimoDeshacible(c.s());
    c.s().operador = QStringLiteral("beto");
    c.guardar(0, DomicilioDePrueba(QStringLiteral("DE BETO")));
    c.s().operador = QStringLiteral("ana");
    const QVariantMap antes = c.fila(0);
    QVERIFY(d);
    try {
        Deshacer(c.s(), *d);
        QFAIL("Se pisó el cambio de otro operador");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.descripcion(), kCambiadaDespues);
    }
    QCOMPARE(c.fila(0), antes);
}

void tst_historial::dosOperadores() {
    Caso c;
    c.guardar(0);
    c.s().operador = QStringLiteral("beto");
    c.guardar(1);
    captura::MarcarNoUbicada(c.s(), c.ids[2]);
    // beto has two events, on partidas 101 and 102, and gets the later one. ana gets 100 although
    // hers is the oldest event, and carla, with no events, gets nothing.
    QCOMPARE(UltimoDeshacible(c.s())->parcela.partida, 102);
    c.s().operador = QStringLiteral("ana");
    QCOMPARE(UltimoDeshacible(c.s())->parcela.partida, 100);
    c.s().operador = QStringLiteral("carla");
    QVERIFY(!UltimoDeshacible(c.s()));
    // Otro lote: lo de ana en el lote 1 no se deshace desde el lote 2.
    c.s().operador = QStringLiteral("ana");
    c.s().numeroActual = 2;
    QVERIFY(!UltimoDeshacible(c.s()));
    // The lot is passed explicitly, so the answer is that of lot 1 even though the session is now
    // on lot 2. carla is missing because she recorded nothing.
    QCOMPARE(Operadores(c.local(), c.s().cuitActual.toLongLong(), 1), (QStringList{"ana", "beto"}));
}

void tst_historial::filtros() {
    SOLO_ARCHIVO("el plan de consultas del motor");
    Caso c;
    c.guardar(0);  // ana, día 14
    c.e.reloj.avanzar(24 * 3600);
    c.s().operador = QStringLiteral("beto");
    captura::MarcarNoUbicada(c.s(), c.ids[1]);  // beto, día 15
    c.guardar(2);                               // beto, día 15
    const qint64 cuit = c.s().cuitActual.toLongLong();
    auto eventos = [&](const Filtro& f) {
        // Reduces the rows to one id per event by skipping a row whose event equals the last one
        // kept. This relies on the rows of an event coming together.
        QList<qint64> r;
        for (const Fila& x : Consultar(c.local(), cuit, 1, f)) {
            if (r.isEmpty() || r.last() != x.evento) {
                r << x.evento;
            }
        }
        return r;
    };
    QCOMPARE(eventos({}).size(), 3);
    QVERIFY(eventos({}).first() > eventos({}).last());  // del más nuevo al más viejo
    Filtro f;
    f.operador = QStringLiteral("ana");
    QCOMPARE(eventos(f).size(), 1);
    f = {};
    f.dia = QDate(2008, 3, 15);
    QCOMPARE(eventos(f).size(), 2);
    // Added to the day filter, not in place of it: of beto's two events on the 15th, the mark
    // remains and the save drops out.
    f.tipo = static_cast<int>(Tipo::NoUbicada);
    QCOMPARE(eventos(f).size(), 1);
    f = {};
    f.parcela = ClaveParcela{1, 55, 102, 0};
    QCOMPARE(eventos(f).size(), 1);
    // De a páginas: la siguiente empieza después de la última leída.
    f = {};
    f.limiteEventos = 2;
    const QList<qint64> primera = eventos(f);
    QCOMPARE(primera.size(), 2);
    // The bound is exclusive. With events 3, 2 and 1 and a limit of 2, the first page gives 3 and
    // 2; asking for those before 2 leaves just 1, with nothing repeated or skipped.
    f.antesDe = primera.last();
    QCOMPARE(eventos(f).size(), 1);
    // El índice del lote da las filas en orden sin leer la tabla ni ordenar.
    const QString plan =
        PlanDeConsulta(c.local(), QStringLiteral("SELECT * FROM HistorialEventos WHERE "
                                                 "entidad=1 AND lote=1 ORDER BY id DESC"))
            .join(u'\n');
    // TEMP B-TREE is how SQLite reports a separate sorting step. Its absence, together with the
    // index name, shows that the index already supplies the order.
    QVERIFY2(plan.contains(QStringLiteral("HistorialEventos_Lote")) &&
                 !plan.contains(QStringLiteral("TEMP B-TREE")),
             qPrintable(plan));
}

// ------------------------------------------------------------------ una sola transacción

void tst_historial::atomicidad_data() {
    QTest::addColumn<bool>("noUbicada");
    QTest::newRow("guardado") << false;
    QTest::newRow("no ubicada") << true;
}

void tst_historial::atomicidad() {
    SOLO_ARCHIVO("la falla se provoca con un disparador del archivo");
    QFETCH(bool, noUbicada);
    Caso c;
    // El historial falla después de escribir la parcela: la parcela no debe quedar cambiada.
    c.local().Ejecutar(
        QStringLiteral("CREATE TRIGGER falla BEFORE INSERT ON HistorialCambios "
                       "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    const QVariantMap antes = c.fila(0);
    QVERIFY_THROWS_EXCEPTION(ErrorBase,
                             noUbicada ? captura::MarcarNoUbicada(c.s(), c.ids[0]) : c.guardar(0));
    QCOMPARE(c.fila(0), antes);
    // The event row must vanish with its changes, and depth 0 shows that the failure did not leave
    // a transaction open for the next action.
    QCOMPARE(c.eventos(), 0);
    QCOMPARE(c.local().ProfundidadTransaccion(), 0);
}

// ------------------------------------------------------------------ base anterior

void tst_historial::migracion() {
    SOLO_ARCHIVO("la migración de un archivo de una versión anterior");
    Caso c;
    c.guardar(0);
    // Un archivo de la versión anterior: sin las tablas del historial.
    for (const char* t : {"HistorialCambios", "HistorialEventos", "HistorialOperadores"}) {
        c.local().Ejecutar(QStringLiteral("DROP TABLE ") + QLatin1String(t));
    }
    QVERIFY(!TablasPresentes(c.local()));
    const QVariantMap fila = c.fila(0);
    MigrarColumnas(c.s());
    QVERIFY(TablasPresentes(c.local()));
    // The migration creates empty tables: the save made before the drop is not rebuilt from the
    // parcel, whose row stays the same.
    QCOMPARE(c.eventos(), 0);
    QCOMPARE(c.fila(0), fila);
    // La segunda vez no hace nada y el historial sigue.
    c.guardar(0, DomicilioDePrueba(QStringLiteral("NUEVA")));
    MigrarColumnas(c.s());
    QCOMPARE(c.eventos(), 1);
    // Una base nueva trae lo mismo que la migración.
    const QString sql = QStringLiteral(
        "SELECT group_concat(name || ':' || sql, ';') FROM (SELECT name, sql FROM sqlite_master "
        "WHERE name LIKE 'Historial%' ORDER BY name)");
    const QString migrado = c.local().Escalar(sql).toString();
    Entorno nuevo;
    QVERIFY(nuevo.arrancar());
    QCOMPARE(nuevo.sesion().conexionLocal.Escalar(sql).toString(), migrado);
}

// ------------------------------------------------------------------ hechos del lote

void tst_historial::borradoDelLote() {
    Caso c;
    c.guardar(0);
    QVERIFY_THROWS_NO_EXCEPTION(BorrarPorCuitNumero(c.s(), c.s().cuitActual, 1));
    QCOMPARE(c.local().Escalar(QStringLiteral("SELECT count(*) FROM Parcelas")).toInt(), 0);
    const QList<Fila> filas = Consultar(c.local(), c.s().cuitActual.toLongLong(), 1, {});
    QCOMPARE(filas.first().tipo, Tipo::BorradoLote);
    // The deletion is one event for the lot, with the number of parcels removed, and not one for
    // each of the three parcels.
    QCOMPARE(filas.first().cantidad, 3);
    QVERIFY(!filas.first().deParcela);
    QCOMPARE(filas.last().tipo, Tipo::Captura);  // lo anterior sigue
}

void tst_historial::generacion() {
    Entorno e;
    QVERIFY(paquete::loteCargado(e, 30));
    e.sesion().operador = QStringLiteral("ana");
    QTemporaryDir destino;
    const salida::Generado g = salida::GenerarResultados(e.sesion(), destino.path());
    QVERIFY2(g.hecho, qPrintable(e.cajas.textos().join(u'\n')));
    const QList<Fila> filas =
        Consultar(e.sesion().conexionLocal, e.sesion().cuitActual.toLongLong(), 1, {});
    // Thirty parcels go into the package, yet the history holds a single row with 30 as its
    // quantity. Its detail is the file name without the folder, which here is a temporary one.
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas.first().tipo, Tipo::Generacion);
    QCOMPARE(filas.first().cantidad, 30);
    QCOMPARE(filas.first().detalle, QFileInfo(g.paquete).fileName());
    QCOMPARE(filas.first().operador, QStringLiteral("ana"));
}

// ------------------------------------------------------------------ lo que ocupa

void tst_historial::tamanio() {
    SOLO_ARCHIVO("el tamaño de las páginas del archivo");
    // Valores numéricos como enteros y columnas por código: un guardado típico no repite
    // textos largos por fila.
    Caso c;
    c.guardar(0);
    // Joins the storage types of the column code and the new value. If the values are integers
    // throughout, DISTINCT leaves the single text "integerinteger"; one value stored as text would
    // add ",integertext" or similar and fail the comparison.
    const QString tipos = c.local()
                              .Escalar(QStringLiteral("SELECT group_concat(DISTINCT typeof(columna)"
                                                      " || typeof(despues)) FROM "
                                                      "HistorialCambios WHERE columna IN (2,6,12)"))
                              .toString();
    QCOMPARE(tipos, QStringLiteral("integerinteger"));
}

// Creates a main with QCoreApplication, so the tests run without a display. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_historial)
#include "tst_historial.moc"
