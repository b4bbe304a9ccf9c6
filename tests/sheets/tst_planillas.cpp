/*
 * Checks the rules of the planillas straight on the functions, with no windows: steps and
 * rejections, states, filters, the parcel where an operator goes next, the approval required for
 * sending, and the CSV. Most tests build a Caso, give steps with dar, load parcels with guardar
 * and then read the result back from the database. The state read combines the last step given
 * with the current count of parcels, so both routes are tested. armarEstados leaves planillas 1 to
 * 6 in the six states, and several tests refer to them by those numbers.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "data/general.h"
#include "output/Generacion.h"
#include "parcel/CapturaParcela.h"
#include "parcel/FilaParcela.h"
#include "services/ErrorBase.h"
#include "sheets/Planillas.h"
#include "support/Entorno.h"

using namespace planillas;

// Paso travels as a column of a data table, and addColumn and QFETCH need its type registered with
// Qt.
Q_DECLARE_METATYPE(planillas::Estado)
Q_DECLARE_METATYPE(planillas::Paso)

namespace {

// Lote 1 elegido y vacío; quien da los pasos de supervisión es "sup".
struct Caso {
    Entorno e;

    Caso() {
        e.arrancarEnLote(1);
        s().operador = QStringLiteral("sup");
    }
    Sesion& s() { return e.sesion(); }
    CBaseDatos& local() { return s().conexionLocal; }
    qint64 cuit() { return s().cuitActual.toLongLong(); }
    // Devuelve el rowid.
    qint64 parcela(qint32 planilla, qint32 partida, bool cargada = false, qint32 partido = 55) {
        e.agregarParcela(1, planilla, partida, cargada, false, false, partido);
        // The row just added has the highest rowid, so max(rowid) identifies it without searching
        // by planilla and partida.
        return local().Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
    }
    // Gives 0 when there is no such parcel, since the empty result converts to zero.
    qint64 id(qint32 planilla, qint32 partida) {
        return local()
            .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Planilla=? AND "
                                    "par_Pda=?"),
                     {planilla, partida})
            .toLongLong();
    }
    // Lo que hace "Acep" en la carga, como la persona dada.
    void guardar(qint64 rowid, const QString& quien) {
        const QString antes = s().operador;
        s().operador = quien;
        // Saves the parcel with the same data it already had. What matters to the tests is the
        // effect: the parcel is left loaded and the planilla moves on.
        captura::GuardarParcela(s(), rowid, captura::LeerParcela(s(), rowid), DomicilioDePrueba());
        s().operador = antes;
    }
    // The step is signed by the session's current operator; persona is who receives the planilla,
    // not who gives the step.
    void dar(const QList<qint32>& numeros, Paso paso, const QString& persona = {},
             const QString& nota = {}) {
        Cambiar(s(), cuit(), 1, numeros, paso, persona, nota);
    }
    Planilla planilla(qint32 n) {
        const auto p = Leer(local(), cuit(), 1, n);
        if (!p) {
            // The function returns a value, so the QFAIL macro, which returns nothing, cannot be
            // used here; a missing planilla stops the program.
            qFatal("No está la planilla");
        }
        return *p;
    }
    Estado estado(qint32 n) { return planilla(n).estado; }
    // Los pasos anotados de la planilla, "quién: detalle", del más viejo al más nuevo.
    QStringList pasos(qint32 n) {
        auto r = local().AbrirConsulta(
            QStringLiteral("SELECT o.nombre, e.detalle FROM HistorialEventos e, "
                           "HistorialOperadores o WHERE o.id=e.operador AND e.tipo=10 AND "
                           "e.planilla=? ORDER BY e.id"),
            CBaseDatos::Instantanea, {n});
        QStringList l;
        for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
            l << r->Valor(0).toString() + QStringLiteral(": ") + r->Valor(1).toString();
        }
        return l;
    }
    // The key is removed, not set to 0, so the negative case is that of an installation that never
    // wrote it. QSettings writes the file when ini is destroyed on leaving, before anyone reads it
    // again.
    void exigir(bool si) {
        QSettings ini(s().Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
        if (si) {
            ini.setValue(QStringLiteral("Supervision/exigirAprobacion"), 1);
        } else {
            ini.remove(QStringLiteral("Supervision/exigirAprobacion"));
        }
    }
    // Las planillas en el estado dado: 1 sin asignar, 2 asignada, 3 en carga, 4 cargada, 5
    // aprobada, 6 devuelta; dos parcelas cada una, todas a nombre de "ana".
    void armarEstados() {
        // The number follows the order of the states: planilla n ends up in the state with value n
        // - 1, which pasosRechazados checks before relying on it.
        for (qint32 n = 1; n <= 6; ++n) {
            parcela(n, 1);
            parcela(n, 2);
        }
        // It goes before the approval because an approved planilla can no longer be assigned.
        // Planilla 1 stays out to remain unassigned.
        dar({2, 3, 4, 5, 6}, Paso::Asignar, QStringLiteral("ana"));
        // One parcel out of two, which leaves planilla 3 in progress.
        guardar(id(3, 1), QStringLiteral("ana"));
        for (qint32 n : {4, 5, 6}) {
            guardar(id(n, 1), QStringLiteral("ana"));
            guardar(id(n, 2), QStringLiteral("ana"));
        }
        // Approving and returning both require a complete planilla, so these two steps come after
        // the saves.
        dar({5}, Paso::Aprobar);
        dar({6}, Paso::Devolver, {}, QStringLiteral("la 2 es baldía"));
    }
};

}  // namespace

class tst_planillas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cicloCompleto();
    void noUbicadaCompleta();
    void pasosRechazados_data();
    void pasosRechazados();
    void rechazoNoCambiaNinguna();
    void guardarEnAprobada();
    void estadoSigueLasParcelas();
    void listado();
    void filtros();
    void parcelaInicialYF3();
    void sinPlanillasPropias();
    void exigirAprobacion_data();
    void exigirAprobacion();
    void generarSoloAprobadas();
    void csv();
    void baseAnterior();
    void guardiaDelServidor();
};

// Cada paso permitido, con quién lo dio: asignar, el primer guardado, la última parcela,
// devolver, el guardado del operador sobre la devuelta, aprobar.
void tst_planillas::cicloCompleto() {
    Caso c;
    const qint64 a = c.parcela(7, 1);
    const qint64 b = c.parcela(7, 2);
    // Nobody has given a step yet: having parcels is enough for the planilla to exist and read as
    // unassigned.
    QCOMPARE(c.estado(7), Estado::SinAsignar);
    c.dar({7}, Paso::Asignar, QStringLiteral("ana"));
    QCOMPARE(c.estado(7), Estado::Asignada);
    QCOMPARE(c.planilla(7).persona, QStringLiteral("ana"));
    c.guardar(a, QStringLiteral("ana"));
    // One of two parcels loaded; the second save completes it and makes it loaded.
    QCOMPARE(c.estado(7), Estado::EnCarga);
    c.guardar(b, QStringLiteral("ana"));
    QCOMPARE(c.estado(7), Estado::Cargada);
    c.dar({7}, Paso::Devolver, {}, QStringLiteral("revisar el número de la 2"));
    QCOMPARE(c.estado(7), Estado::Devuelta);
    QCOMPARE(c.planilla(7).nota, QStringLiteral("revisar el número de la 2"));
    // Parcel b was already loaded, so the count does not change. It is the operator's save itself
    // that takes the planilla out of returned, and one parcel is enough.
    c.guardar(b, QStringLiteral("ana"));
    QCOMPARE(c.estado(7), Estado::Cargada);
    c.dar({7}, Paso::Aprobar);
    QCOMPARE(c.estado(7), Estado::Aprobada);
    // Approving erases the note of the return.
    QVERIFY(c.planilla(7).nota.isEmpty());
    QCOMPARE(c.planilla(7).quien, QStringLiteral("sup"));
    // El avance de la carga no escribe pasos: lo dicen los eventos de las parcelas.
    QCOMPARE(c.pasos(7),
             QStringList({"sup: de «sin asignar» a «asignada»; a ana",
                          "sup: de «cargada» a «devuelta»; nota: revisar el número de la 2",
                          "ana: de «devuelta» a «cargada»", "sup: de «cargada» a «aprobada»"}));
}

void tst_planillas::noUbicadaCompleta() {
    Caso c;
    c.parcela(7, 1, true);
    const qint64 b = c.parcela(7, 2);
    c.s().operador = QStringLiteral("ana");
    // The second parcel is closed without being loaded: 1 loaded + 1 not located = 2 parcels, so
    // the planilla is complete.
    captura::MarcarNoUbicada(c.s(), b);
    const Planilla p = c.planilla(7);
    QCOMPARE(p.estado, Estado::Cargada);
    QCOMPARE(p.cargadas, 1);
    QCOMPARE(p.noUbicadas, 1);
    // Completing a planilla by this route writes no step in the history either.
    QVERIFY(c.pasos(7).isEmpty());
}

void tst_planillas::pasosRechazados_data() {
    QTest::addColumn<qint32>("planilla");
    QTest::addColumn<Paso>("paso");
    QTest::addColumn<QString>("persona");
    QTest::addColumn<QString>("nota");
    QTest::addColumn<QString>("mensaje");
    const QString ana = QStringLiteral("ana");
    const QString nota = QStringLiteral("corregir");
    // The numbers are those of armarEstados, so each row tries one step from a known state. The
    // message column holds a fragment, enough to tell which rule rejected it.
    QTest::newRow("aprobar sin asignar") << 1 << Paso::Aprobar << QString() << QString()
                                         << "La planilla 1 no está completa: le faltan 2";
    QTest::newRow("aprobar asignada")
        << 2 << Paso::Aprobar << QString() << QString() << "le faltan 2 parcelas";
    QTest::newRow("aprobar en carga")
        << 3 << Paso::Aprobar << QString() << QString() << "le faltan 1 parcelas";
    QTest::newRow("aprobar aprobada")
        << 5 << Paso::Aprobar << QString() << QString() << "La planilla 5 ya está aprobada.";
    QTest::newRow("aprobar devuelta")
        << 6 << Paso::Aprobar << QString() << QString() << "La planilla 6 está devuelta";
    QTest::newRow("devolver sin asignar")
        << 1 << Paso::Devolver << QString() << nota << "sólo se devuelve una planilla cargada";
    QTest::newRow("devolver en carga")
        << 3 << Paso::Devolver << QString() << nota << "La planilla 3 está en carga";
    QTest::newRow("devolver devuelta")
        << 6 << Paso::Devolver << QString() << nota << "La planilla 6 está devuelta";
    // A note made of spaces counts as missing.
    QTest::newRow("devolver sin nota")
        << 4 << Paso::Devolver << QString() << QStringLiteral("  ") << "Escriba la nota";
    // 256 characters, one above the limit.
    QTest::newRow("devolver nota larga")
        << 4 << Paso::Devolver << QString() << QString(256, u'x') << "más de 255 caracteres";
    QTest::newRow("asignar aprobada")
        << 5 << Paso::Asignar << ana << QString() << "La planilla 5 está aprobada: no se asigna";
    QTest::newRow("asignar sin persona")
        << 1 << Paso::Asignar << QString() << QString() << "Escriba a quién";
    // An unknown number is rejected with its own message; it is not created on the fly.
    QTest::newRow("planilla que no está")
        << 99 << Paso::Aprobar << QString() << QString() << "El lote 1 no tiene la planilla 99.";
}

// Un paso rechazado dice por qué y no cambia nada: ni el estado ni el historial.
void tst_planillas::pasosRechazados() {
    QFETCH(qint32, planilla);
    QFETCH(Paso, paso);
    QFETCH(QString, persona);
    QFETCH(QString, nota);
    QFETCH(QString, mensaje);
    Caso c;
    c.armarEstados();
    const QList<Planilla> antes = Listar(c.local(), c.cuit(), 1);
    QCOMPARE(antes.size(), 6);
    // Confirms the starting point. If armarEstados left a planilla in another state, a row could
    // be rejected for a different reason than the one it names.
    for (qint32 n = 1; n <= 6; ++n) {
        QCOMPARE(static_cast<int>(antes[n - 1].estado), n - 1);
    }
    // Counted after the setup, which writes events of its own, so a difference at the end can come
    // only from the rejected step.
    const qint64 eventos =
        c.local().Escalar(QStringLiteral("SELECT count(*) FROM HistorialEventos")).toLongLong();
    try {
        c.dar({planilla}, paso, persona, nota);
        QFAIL("el paso debía rechazarse");
    } catch (const ErrorBase& e) {
        QVERIFY2(e.descripcion().contains(mensaje), qPrintable(e.descripcion()));
    }
    // State, person and note are compared for the six planillas, not just for the one named in the
    // step.
    const QList<Planilla> despues = Listar(c.local(), c.cuit(), 1);
    for (qsizetype i = 0; i < antes.size(); ++i) {
        QCOMPARE(despues[i].estado, antes[i].estado);
        QCOMPARE(despues[i].persona, antes[i].persona);
        QCOMPARE(despues[i].nota, antes[i].nota);
    }
    QCOMPARE(
        c.local().Escalar(QStringLiteral("SELECT count(*) FROM HistorialEventos")).toLongLong(),
        eventos);
}

// Varias planillas en un solo paso: si una no puede, no cambia ninguna.
void tst_planillas::rechazoNoCambiaNinguna() {
    Caso c;
    c.armarEstados();
    // Planilla 4 goes first and could be approved alone; the rejection of 3, which lacks a parcel,
    // must leave it loaded.
    QVERIFY_THROWS_EXCEPTION(ErrorBase, c.dar({4, 3}, Paso::Aprobar));
    QCOMPARE(c.estado(4), Estado::Cargada);
    // Returning is allowed from loaded and from approved, and one call can mix both.
    c.dar({4, 5}, Paso::Devolver, {}, QStringLiteral("otra vez"));
    QCOMPARE(c.estado(4), Estado::Devuelta);
    QCOMPARE(c.estado(5), Estado::Devuelta);
}

void tst_planillas::guardarEnAprobada() {
    Caso c;
    c.armarEstados();
    const qint64 id = c.id(5, 2);
    // The notice is found from the parcel's rowid and is empty when its planilla is not approved,
    // as with 4, which is merely loaded.
    QVERIFY(AvisoAprobada(c.s(), id).contains(QStringLiteral("La planilla 5 está aprobada")));
    QVERIFY(AvisoAprobada(c.s(), c.id(4, 2)).isEmpty());
    // The save itself does not ask or refuse: it goes through and takes the approval away. Whoever
    // wants to ask must call AvisoAprobada first.
    c.guardar(id, QStringLiteral("ana"));
    QCOMPARE(c.estado(5), Estado::Cargada);
    QVERIFY(AvisoAprobada(c.s(), id).isEmpty());
    QCOMPARE(c.pasos(5).last(), QStringLiteral("ana: de «aprobada» a «cargada»"));
    // The planilla is still complete after the save, so it can be approved again straight away.
    c.dar({5}, Paso::Aprobar);
    QCOMPARE(c.estado(5), Estado::Aprobada);
}

// "en carga" y "cargada" salen de las parcelas, aunque las cambie otra cosa que la carga.
void tst_planillas::estadoSigueLasParcelas() {
    Caso c;
    c.armarEstados();
    // Written directly in the table, without passing through the save. Planilla 2 goes from
    // assigned to loaded although nobody gave it a step, because the count is made on reading.
    c.local().Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Cargado=1 WHERE par_Planilla IN (2, 3)"));
    QCOMPARE(c.estado(2), Estado::Cargada);
    QCOMPARE(c.estado(3), Estado::Cargada);
    // Una aprobada que deja de estar completa (un deshacer) ya no está aprobada.
    c.local().Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Cargado=0 WHERE par_Planilla=5 "
                       "AND par_Pda=1"));
    // One of the two parcels is no longer loaded, and that outweighs the approval that was
    // recorded.
    QCOMPARE(c.estado(5), Estado::EnCarga);
    // Steps are judged by this same calculated state: in progress, the planilla cannot be
    // returned.
    QVERIFY_THROWS_EXCEPTION(ErrorBase, c.dar({5}, Paso::Devolver, {}, QStringLiteral("x")));
}

void tst_planillas::listado() {
    Caso c;
    c.parcela(3, 1, true, 55);
    c.parcela(3, 2, false, 14);
    c.parcela(3, 3, false, 14);
    // Marked both loaded and not located. It counts as not located and not as loaded, which is why
    // cargadas is 1 below.
    c.e.agregarParcela(1, 3, 4, true, true);
    c.parcela(1, 1);
    // Otro lote no cuenta.
    c.e.agregarLote(2);
    // Same planilla number in another lot: if the lot were ignored, planilla 3 would show five
    // parcels.
    c.e.agregarParcela(2, 3, 9, true);
    const QList<Planilla> l = Listar(c.local(), c.cuit(), 1);
    QCOMPARE(l.size(), 2);
    // Planilla 1 was added last and comes first, since the list goes by number.
    QCOMPARE(l[0].numero, 1);
    const Planilla& p = l[1];
    QCOMPARE(p.numero, 3);
    // Partido 14 appears in two parcels and is named once, in ascending order.
    QCOMPARE(p.textoPartidos(), QStringLiteral("14 55"));
    QCOMPARE(p.parcelas, 4);
    QCOMPARE(p.cargadas, 1);
    QCOMPARE(p.noUbicadas, 1);
    // 4 parcels - 1 loaded - 1 not located = 2.
    QCOMPARE(p.pendientes(), 2);
    QCOMPARE(p.estado, Estado::EnCarga);
}

void tst_planillas::filtros() {
    Caso c;
    c.armarEstados();
    c.parcela(8, 1);
    c.dar({8}, Paso::Asignar, QStringLiteral("bruno"));
    // Reduces the listing to its numbers so each filter is checked in one line.
    auto numeros = [&](const Filtro& f) {
        QList<qint32> n;
        for (const Planilla& p : Listar(c.local(), c.cuit(), 1, f)) {
            n << p.numero;
        }
        return n;
    };
    // Without a person the filter looks at the state alone, and both 2 and 8 are assigned. Adding
    // "ana" on the next line leaves 2, as both conditions must hold.
    QCOMPARE(numeros({Estado::Asignada, {}}), QList<qint32>({2, 8}));
    QCOMPARE(numeros({Estado::Asignada, QStringLiteral("ana")}), QList<qint32>({2}));
    QCOMPARE(numeros({std::nullopt, QStringLiteral("bruno")}), QList<qint32>({8}));
    QCOMPARE(numeros({Estado::Devuelta, {}}), QList<qint32>({6}));
    // Each name appears once although "ana" has five planillas.
    QCOMPARE(Personas(c.local(), c.cuit(), 1), QStringList({"ana", "bruno"}));
}

// Dónde abre la carga y por dónde sigue F3: primero la devuelta (con su nota), después las
// pendientes de las suyas en orden, nunca las de otro.
void tst_planillas::parcelaInicialYF3() {
    Caso c;
    c.parcela(5, 1);  // de bruno: la primera del lote, pero no de ana
    c.parcela(10, 1, true);
    c.parcela(10, 2);
    c.parcela(10, 3);
    c.parcela(12, 1);
    c.parcela(30, 1);  // sin asignar
    c.parcela(40, 1, true);
    c.parcela(40, 2, true);
    c.dar({5}, Paso::Asignar, QStringLiteral("bruno"));
    c.dar({10, 12, 40}, Paso::Asignar, QStringLiteral("ana"));
    // Both parcels of 40 are loaded, so it can be returned right after being assigned.
    c.dar({40}, Paso::Devolver, {}, QStringLiteral("la 2 no es baldía"));
    c.s().operador = QStringLiteral("ana");
    // It starts at the first parcel of the returned planilla, although 10 has a lower number and
    // parcels pending.
    QCOMPARE(ParcelaInicial(c.s()), c.id(40, 1));
    QCOMPARE(NotaDeParcela(c.s(), c.id(40, 2)),
             QStringLiteral("Planilla 40 devuelta: la 2 no es baldía"));
    QVERIFY(NotaDeParcela(c.s(), c.id(10, 2)).isEmpty());
    // Desde la devuelta F3 va a las pendientes de las suyas, y vuelve al principio.
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(40, 1)), c.id(10, 2));
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(10, 2)), c.id(10, 3));
    // After the last parcel of planilla 10 it goes on to the next one of hers.
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(10, 3)), c.id(12, 1));
    // Desde otra planilla que no es suya todavía queda la devuelta.
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(30, 1)), c.id(40, 1));
    // Corrige la devuelta: deja de ir primero, pero la nota sigue a la vista hasta aprobarla.
    c.guardar(c.id(40, 2), QStringLiteral("ana"));
    // Saving took 40 out of returned, so the first pending parcel in order is now in planilla 10.
    QCOMPARE(ParcelaInicial(c.s()), c.id(10, 2));
    QVERIFY(!NotaDeParcela(c.s(), c.id(40, 2)).isEmpty());
    // There is nothing of hers after 12, so it goes back to the start. Planilla 30 is ahead but
    // belongs to nobody, and F3 does not offer it.
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(12, 1)), c.id(10, 2));
    c.guardar(c.id(10, 2), QStringLiteral("ana"));
    c.guardar(c.id(10, 3), QStringLiteral("ana"));
    c.guardar(c.id(12, 1), QStringLiteral("ana"));
    // With nothing pending among her planillas there is no next parcel, even though 30 is still
    // unassigned. ParcelaInicial does fall back on unassigned ones, and the check after this shows
    // it.
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(12, 1)), std::nullopt);
    // Sin pendientes propias abre en la primera sin asignar, no en la de bruno.
    QCOMPARE(ParcelaInicial(c.s()), c.id(30, 1));
    // The approval is given by the supervisor, and with it the note stops being shown.
    c.s().operador = QStringLiteral("sup");
    c.dar({40}, Paso::Aprobar);
    QVERIFY(NotaDeParcela(c.s(), c.id(40, 2)).isEmpty());
}

void tst_planillas::sinPlanillasPropias() {
    Caso c;
    c.parcela(5, 1);
    c.dar({5}, Paso::Asignar, QStringLiteral("bruno"));
    c.s().operador = QStringLiteral("ana");
    // The one planilla in the lot is pending but belongs to bruno, so neither function offers a
    // parcel.
    QCOMPARE(ParcelaInicial(c.s()), std::nullopt);
    QCOMPARE(SiguienteDelOperador(c.s(), c.id(5, 1)), std::nullopt);
}

void tst_planillas::exigirAprobacion_data() {
    QTest::addColumn<bool>("exige");
    QTest::addColumn<QList<qint32>>("retenidas");
    QTest::addColumn<QString>("aviso");
    // Without the key nothing is held back and the notice is empty, though the same planillas
    // exist.
    QTest::newRow("sin la clave") << false << QList<qint32>() << QString();
    QTest::newRow("con la clave")
        << true << QList<qint32>({3, 4, 6, 9})
        << QStringLiteral("Las planillas 3, 4, 6, 9 no están aprobadas y no se envían.");
}

// Aprobada (5), devuelta (6), en carga (3), cargada sin aprobar (4) y sin asignar cargada (9);
// las que no tienen nada para enviar (1, 2) no se nombran.
void tst_planillas::exigirAprobacion() {
    QFETCH(bool, exige);
    QFETCH(QList<qint32>, retenidas);
    QFETCH(QString, aviso);
    Caso c;
    c.armarEstados();
    // Complete without having been assigned: it is also held back, because what counts is the
    // missing approval.
    c.parcela(9, 1, true);
    c.exigir(exige);
    QCOMPARE(ExigeAprobacion(c.s()), exige);
    // Planilla 3 is on the list for its single loaded parcel, which would otherwise be sent.
    QCOMPARE(Retenidas(c.s(), c.cuit(), 1), retenidas);
    QCOMPARE(AvisoRetenidas(retenidas), aviso);
    // Without the requirement there is no condition to add to the query that chooses what to send.
    QCOMPARE(CondicionEnvio(c.s(), c.cuit(), 1).isEmpty(), !exige);
}

// La generación con la aprobación exigida escribe y marca sólo las parcelas de las aprobadas;
// sin ninguna aprobada no genera.
void tst_planillas::generarSoloAprobadas() {
    Caso c;
    c.armarEstados();
    c.parcela(9, 1, true);
    c.exigir(true);
    QTemporaryDir destino;
    const salida::Generado g = salida::GenerarResultados(c.s(), destino.path());
    QVERIFY2(g.hecho, qPrintable(c.e.cajas.textos().join(u'\n')));
    // A planilla appears as soon as one of its parcels is marked as sent, so a stray mark in an
    // unapproved one would show up.
    auto enviadas = [&] {
        QList<qint32> l;
        auto r = c.local().AbrirConsulta(
            QStringLiteral("SELECT DISTINCT par_Planilla FROM Parcelas WHERE par_Enviado=1 "
                           "ORDER BY par_Planilla"),
            CBaseDatos::Instantanea);
        for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
            l << r->Valor(0).toInt();
        }
        return l;
    };
    // Planillas 3, 4, 6 and 9 also have loaded parcels, and none of them was marked.
    QCOMPARE(enviadas(), QList<qint32>({5}));
    // Nada aprobado para enviar: "No Existen Datos A Informar".
    QTemporaryDir otro;
    // Planilla 5 was sent in the first run and the others are still unapproved, so there is
    // nothing left. The marks must remain as they were.
    const salida::Generado nada = salida::GenerarResultados(c.s(), otro.path());
    QVERIFY(!nada.hecho);
    QCOMPARE(enviadas(), QList<qint32>({5}));
}

void tst_planillas::csv() {
    Caso c;
    c.parcela(4, 1, true);
    c.parcela(4, 2, true, 14);
    c.parcela(7, 1);
    // The note holds a comma and quotation marks: the field must be enclosed in quotes and each
    // inner one doubled.
    c.dar({4}, Paso::Devolver, {}, QStringLiteral("la 2: \"Sarmiento\", no Sarmiento"));
    QStringList lineas;
    // The lines are handed over one at a time and without a line break, so the caller decides
    // where they go.
    EscribirCsv(c.local(), c.cuit(), 1, [&](const QString& l) { lineas << l; });
    QCOMPARE(lineas.size(), 3);
    QCOMPARE(lineas[0], QStringLiteral("planilla,partidos,parcelas,cargadas,no_ubicadas,estado,"
                                       "persona,ultimo_cambio,nota"));
    QVERIFY2(lineas[1].startsWith(QStringLiteral("4,14 55,2,2,0,devuelta,,")),
             qPrintable(lineas[1]));
    QVERIFY2(lineas[1].endsWith(QStringLiteral(",\"la 2: \"\"Sarmiento\"\", no Sarmiento\"")),
             qPrintable(lineas[1]));
    // No step has been given to planilla 7, so person, last change and note are empty: three
    // commas at the end.
    QCOMPARE(lineas[2], QStringLiteral("7,55,1,0,0,sin asignar,,,"));
}

// Un archivo de antes de las planillas recibe la tabla y el índice al arrancar, sin perder nada.
void tst_planillas::baseAnterior() {
    SOLO_ARCHIVO("la puesta al día de un Calix.mdb anterior");
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 3, 1, true);
    // Takes away the table and the index to leave the file as one from before planillas.
    e.sesion().conexionLocal.Ejecutar(QStringLiteral("DROP TABLE PlanillaEstado"));
    e.sesion().conexionLocal.Ejecutar(QStringLiteral("DROP INDEX Parcelas_NoUbicadas"));
    // The second start must open the file again, since it is on starting that the missing pieces
    // are created.
    e.sesion().conexionLocal.Cerrar();
    QVERIFY(e.arrancar());
    CBaseDatos& base = e.sesion().conexionLocal;
    QCOMPARE(base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                         "('PlanillaEstado','Parcelas_NoUbicadas')"))
                 .toInt(),
             2);
    // This test does not use Caso, so the lot and the operator are set by hand before giving a
    // step.
    e.sesion().numeroActual = 1;
    e.sesion().operador = QStringLiteral("sup");
    // Planilla 3 can be approved only if its parcel is still there and loaded, so this checks the
    // old data as well as the new table.
    Cambiar(e.sesion(), e.sesion().cuitActual.toLongLong(), 1, {3}, Paso::Aprobar);
    QCOMPARE(Leer(base, e.sesion().cuitActual.toLongLong(), 1, 3)->estado, Estado::Aprobada);
}

// Con los roles de la oficina en el servidor, un operador sólo da los pasos de sus guardados.
void tst_planillas::guardiaDelServidor() {
    if (!Entorno::EnServidor()) {
        QSKIP("Sólo en el servidor: los roles de la oficina");
    }
    Caso c;
    c.armarEstados();
    CBaseDatos& b = c.local();
    // Roles belong to the whole PostgreSQL server and not to one database, so they may remain from
    // an earlier run; each is created only if missing. operador_planillas receives its permissions
    // as a member of calix_operador.
    b.Ejecutar(QStringLiteral(
        "DO $$ BEGIN IF to_regrole('calix_operador') IS NULL THEN CREATE ROLE calix_operador; "
        "END IF; IF to_regrole('calix_supervisor') IS NULL THEN CREATE ROLE calix_supervisor; "
        "END IF; IF to_regrole('operador_planillas') IS NULL THEN CREATE ROLE "
        "operador_planillas IN ROLE calix_operador; END IF; END $$"));
    // The operator may write the estado column. The refusals expected below therefore depend on
    // which change of state is attempted, not on lacking permission for the column.
    b.Ejecutar(QStringLiteral(
        "GRANT SELECT, UPDATE (estado, cambio, quien) ON PlanillaEstado TO calix_operador"));
    b.Ejecutar(QStringLiteral("SET ROLE operador_planillas"));
    // Returns the error text, or an empty string if the server accepted the statement.
    const auto rechaza = [&](const QString& sql) {
        try {
            b.Ejecutar(sql);
            return QString();
        } catch (const ErrorBase& e) {
            return e.descripcion();
        }
    };
    const QString aprobar =
        rechaza(QStringLiteral("UPDATE PlanillaEstado SET estado='aprobada' WHERE planilla=4"));
    // The role is reset before checking: a failed check leaves the function at once, and the
    // connection would keep the operator's role.
    b.Ejecutar(QStringLiteral("RESET ROLE"));
    // El rechazo del servidor nombra el rol que puede hacerlo.
    QVERIFY2(aprobar.contains(QStringLiteral("calix_supervisor")) &&
                 aprobar.contains(QStringLiteral("No se cambió nada")),
             qPrintable(aprobar));
    b.Ejecutar(QStringLiteral("SET ROLE operador_planillas"));
    // Returned to assigned is not a change that an operator's save produces, so it must be refused
    // and planilla 6 stays returned for the next attempt.
    const QString devuelta =
        rechaza(QStringLiteral("UPDATE PlanillaEstado SET estado='asignada' WHERE planilla=6"));
    // Approved to loaded, and returned to in progress below, are what a save does to those
    // planillas, so both must be accepted.
    const QString aCargada =
        rechaza(QStringLiteral("UPDATE PlanillaEstado SET estado='cargada' WHERE planilla=5"));
    const QString aEnCarga =
        rechaza(QStringLiteral("UPDATE PlanillaEstado SET estado='en carga' WHERE planilla=6"));
    b.Ejecutar(QStringLiteral("RESET ROLE"));
    QVERIFY(!devuelta.isEmpty());
    QVERIFY2(aCargada.isEmpty(), qPrintable(aCargada));
    QVERIFY2(aEnCarga.isEmpty(), qPrintable(aEnCarga));
    // Read with the original role: the accepted change really was written.
    QCOMPARE(c.estado(5), Estado::Cargada);
}

QTEST_GUILESS_MAIN(tst_planillas)
#include "tst_planillas.moc"
