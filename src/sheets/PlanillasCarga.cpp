// Las planillas vistas desde la carga (dónde empieza el operador, F3, la nota del supervisor),
// desde "Xml" (sólo las aprobadas, si se exige) y los pasos que dan los guardados.
#include <QSettings>

#include "data/Anotadores.h"
#include "data/Sesion.h"
#include "history/Historial.h"
#include "parcel/FilaParcela.h"
#include "services/CBaseDatos.h"
#include "services/SentenciaMotor.h"
#include "services/Transaccion.h"
#include "sheets/Planillas.h"

namespace planillas {

namespace {

// El orden de la planilla en el listado de la carga.
const QString kOrdenEnPlanilla =
    QStringLiteral(" ORDER BY par_Planilla, par_Pdo, par_Pda, par_ParN, par_ParL, par_SubP");

// Las planillas del operador que se cargan: las suyas que no están devueltas ni aprobadas.
const QString kSuyas = QStringLiteral(
    "par_Planilla IN (SELECT planilla FROM PlanillaEstado WHERE cuit=? AND numero=? AND "
    "persona=? AND estado<>'devuelta' AND estado<>'aprobada')");

// A value that cannot be converted gives 0, and the queries then look for cuit 0.
qint64 cuitDe(const Sesion& sesion) {
    return sesion.cuitActual.toLongLong();
}

// Expects the statement with its values already bound and consumes its first row; nullopt means
// that the query gave none.
std::optional<qint64> primeraDe(Sentencia& s) {
    if (s.paso()) {
        return s.columna(0).toLongLong();
    }
    return std::nullopt;
}

// La primera parcela (la primera sin cargar si sinCargar) de la planilla, en su orden.
std::optional<qint64> primeraDePlanilla(Sesion& sesion, qint32 planilla, bool sinCargar) {
    // Without sinCargar the condition is not "any parcel": those already sent are left out, so a
    // returned planilla that was sent whole gives nullopt.
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT rowid FROM Parcelas WHERE cuit=? AND numero=? AND "
                               "par_Planilla=? AND ") +
                    (sinCargar ? QStringLiteral("par_Cargado=False")
                               : QStringLiteral("par_Enviado=False")) +
                    kOrdenEnPlanilla + QStringLiteral(" LIMIT 1"));
    s.entero(1, cuitDe(sesion));
    s.entero(2, sesion.numeroActual);
    s.entero(3, planilla);
    return primeraDe(s);
}

// La primera parcela de la primera planilla devuelta al operador.
std::optional<qint64> devueltaSuya(Sesion& sesion) {
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT planilla FROM PlanillaEstado WHERE cuit=? AND numero=? "
                               "AND persona=? AND estado='devuelta' ORDER BY planilla"));
    s.entero(1, cuitDe(sesion));
    s.entero(2, sesion.numeroActual);
    s.texto(3, sesion.operador);
    // Goes on to the next returned planilla when one has no unsent parcel to show, instead of
    // giving up at the first.
    while (s.paso()) {
        const auto id =
            primeraDePlanilla(sesion, static_cast<qint32>(s.columna(0).toLongLong()), false);
        if (id) {
            return id;
        }
    }
    return std::nullopt;
}

// The lote is part of the condition, so a rowid from another lote is treated as not found and
// gives 0.
qint32 planillaDe(Sesion& sesion, qint64 id) {
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT par_Planilla FROM Parcelas WHERE rowid=? AND cuit=? AND "
                               "numero=?"));
    s.entero(1, id);
    s.entero(2, cuitDe(sesion));
    s.entero(3, sesion.numeroActual);
    return s.paso() ? static_cast<qint32>(s.columna(0).toLongLong()) : 0;
}

// Gives the stored text and not the visible state, which is what the callers need to know whether
// a person's decision is still in force.
QString guardadoDe(CBaseDatos& base, qint64 cuit, qint32 lote, qint32 planilla) {
    return base
        .Escalar(QStringLiteral("SELECT estado FROM PlanillaEstado WHERE cuit=? AND numero=? "
                                "AND planilla=?"),
                 {cuit, lote, planilla})
        .toString();
}

// Un guardado de la carga en una planilla devuelta la vuelve a "en carga" y en una aprobada a
// "cargada", con su evento. El avance ("en carga", "cargada") sale de las parcelas y no escribe
// nada: el evento de la parcela ya dice quién y cuándo.
void pasoDelGuardado(Sesion& sesion, const QVariantMap& despues) {
    // Opens no transaction: it relies on the one of the save that calls it, so the parcel, the
    // change of state and the event stand or fall together.
    CBaseDatos& base = sesion.conexionLocal;
    const qint64 cuit = cuitDe(sesion);
    const qint32 lote = sesion.numeroActual;
    const qint32 planilla = captura::ValorColumna(despues, u"par_Planilla").toInt();
    const QString guardado = guardadoDe(base, cuit, lote, planilla);
    const std::optional<Estado> g = EstadoDeNombre(guardado);
    // An unknown or missing state compares unequal to both and leaves here too, so no row is
    // created for planillas nobody decided on.
    if (g != Estado::Devuelta && g != Estado::Aprobada) {
        return;
    }
    // One saved parcel is enough to move the whole planilla. The text stored only has to stop
    // being "devuelta" or "aprobada", since from then on EstadoVisible works from the parcels.
    const Estado nuevo = g == Estado::Devuelta ? Estado::EnCarga : Estado::Cargada;
    // The last condition compares with the text exactly as it was read, because EstadoDeNombre
    // also accepts other casing that the canonical name would not match. The note is not touched,
    // so NotaDeParcela goes on showing it until the planilla is approved.
    base.Ejecutar(QStringLiteral("UPDATE PlanillaEstado SET estado=?, cambio=?, quien=? WHERE "
                                 "cuit=? AND numero=? AND planilla=? AND estado=?"),
                  {NombreEstado(nuevo), TextoFechaMotor(sesion.Ahora()), sesion.operador, cuit,
                   lote, planilla, guardado});
    // El evento dice a qué quedó: una devuelta completa queda "cargada".
    const std::optional<Planilla> p = Leer(base, cuit, lote, planilla);
    // Leer runs after the UPDATE so that it sees the new stored text. If a returned planilla has
    // its 10 parcels done, the event says "de «devuelta» a «cargada»", although "en carga" was
    // stored.
    historial::AnotarPlanilla(
        sesion, cuit, lote, planilla,
        QStringLiteral("de «%1» a «%2»").arg(guardado, NombreEstado(p ? p->estado : nuevo)));
}

// Keeps no state of its own, so one instance serves every session. Marking a parcel as not located
// counts as a save, just like loading it.
class Anotador : public AnotadorCambios {
  public:
    void ParcelaGuardada(Sesion& sesion, const QVariantMap&, const QVariantMap& despues) override {
        pasoDelGuardado(sesion, despues);
    }
    void ParcelaNoUbicada(Sesion& sesion, qint64, const QVariantMap&,
                          const QVariantMap& despues) override {
        pasoDelGuardado(sesion, despues);
    }
};

}  // namespace

// Tries three sources in order and stops at the first that gives a parcel. The last two first find
// the planilla with the lowest number and then let primeraDePlanilla choose the parcel within it,
// so the reading order is written in one place.
std::optional<qint64> ParcelaInicial(Sesion& sesion) {
    if (auto id = devueltaSuya(sesion)) {
        return id;
    }
    {
        Sentencia s(sesion.conexionLocal,
                    QStringLiteral("SELECT par_Planilla FROM Parcelas WHERE cuit=? AND numero=? "
                                   "AND par_Cargado=False AND ") +
                        kSuyas + QStringLiteral(" ORDER BY par_Planilla LIMIT 1"));
        // Cuit and lote are bound twice: the first pair belongs to Parcelas and the second to the
        // subquery in kSuyas.
        s.entero(1, cuitDe(sesion));
        s.entero(2, sesion.numeroActual);
        s.entero(3, cuitDe(sesion));
        s.entero(4, sesion.numeroActual);
        s.texto(5, sesion.operador);
        if (s.paso()) {
            return primeraDePlanilla(sesion, static_cast<qint32>(s.columna(0).toLongLong()), true);
        }
    }
    // Las sin asignar: el índice de las sin cargar las da en orden de planilla.
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT p.par_Planilla FROM Parcelas p WHERE p.cuit=? AND "
                               "p.numero=? AND p.par_Cargado=False AND NOT EXISTS (SELECT 1 "
                               "FROM PlanillaEstado e WHERE e.cuit=p.cuit AND e.numero=p.numero "
                               "AND e.planilla=p.par_Planilla AND e.persona<>'') ORDER BY "
                               "p.par_Planilla LIMIT 1"));
    s.entero(1, cuitDe(sesion));
    s.entero(2, sesion.numeroActual);
    // A planilla with a stored row but an empty persona still counts as unassigned, because the
    // subquery looks only for rows that name somebody.
    if (s.paso()) {
        return primeraDePlanilla(sesion, static_cast<qint32>(s.columna(0).toLongLong()), true);
    }
    return std::nullopt;
}

// Builds the whole round as a list of rowids, marks in aqui where the operator stands and takes
// the next one. Returned planillas contribute one parcel each and go first; the others contribute
// each unloaded parcel. A planilla cannot enter by both ways, since kSuyas leaves the returned
// ones out.
std::optional<qint64> SiguienteDelOperador(Sesion& sesion, qint64 desde) {
    const qint32 actual = planillaDe(sesion, desde);
    // La vuelta de F3: la primera parcela de cada planilla devuelta al operador y después las
    // sin cargar de sus planillas, con la actual para saber dónde se está (son pocas).
    QList<qint64> ids;
    // Stays at -1 when desde belongs to none of the operator's planillas; the round then starts at
    // its first parcel.
    qsizetype aqui = -1;
    {
        Sentencia s(sesion.conexionLocal,
                    QStringLiteral("SELECT planilla FROM PlanillaEstado WHERE cuit=? AND "
                                   "numero=? AND persona=? AND estado='devuelta' ORDER BY "
                                   "planilla"));
        s.entero(1, cuitDe(sesion));
        s.entero(2, sesion.numeroActual);
        s.texto(3, sesion.operador);
        QList<qint32> devueltas;
        while (s.paso()) {
            devueltas << static_cast<qint32>(s.columna(0).toLongLong());
        }
        for (qint32 n : devueltas) {
            if (const auto id = primeraDePlanilla(sesion, n, false)) {
                // Any parcel of a returned planilla counts as being at its entry, so F3 moves on
                // to the next planilla instead of back to the start of this one.
                if (n == actual) {
                    aqui = ids.size();
                }
                ids << *id;
            }
        }
    }
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT rowid FROM Parcelas WHERE cuit=? AND numero=? AND "
                               "(par_Cargado=False OR rowid=?) AND ") +
                    kSuyas + kOrdenEnPlanilla);
    // The query also asks for rowid=desde, so the current parcel keeps its place in the order even
    // if it has just been loaded and would otherwise drop out.
    s.entero(1, cuitDe(sesion));
    s.entero(2, sesion.numeroActual);
    s.entero(3, desde);
    s.entero(4, cuitDe(sesion));
    s.entero(5, sesion.numeroActual);
    s.texto(6, sesion.operador);
    while (s.paso()) {
        const qint64 id = s.columna(0).toLongLong();
        if (id == desde && aqui < 0) {
            aqui = ids.size();
        }
        ids << id;
    }
    // La siguiente después de la actual; al final, vuelve a la primera.
    for (qsizetype k = 1; k <= ids.size(); ++k) {
        // With 4 ids and aqui at 3, k=1 gives (3+1+4)%4 = 0, the first one. With aqui at -1,
        // (-1+1+4)%4 is also 0. Adding the size keeps the sum from going negative.
        const qint64 id = ids[(aqui + k + ids.size()) % ids.size()];
        // Reaching desde itself is not an advance: if it is the only id in the list, the loop ends
        // and the result is nullopt.
        if (id != desde) {
            return id;
        }
    }
    return std::nullopt;
}

// Asks for a note and a state other than approved, not for "devuelta": after the first save the
// stored state is already "en carga", and the note must stay in view while the rest is corrected.
QString NotaDeParcela(Sesion& sesion, qint64 id) {
    const qint32 planilla = planillaDe(sesion, id);
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT nota FROM PlanillaEstado WHERE cuit=? AND numero=? AND "
                               "planilla=? AND estado<>'aprobada' AND nota<>''"));
    s.entero(1, cuitDe(sesion));
    s.entero(2, sesion.numeroActual);
    s.entero(3, planilla);
    if (!s.paso()) {
        return {};
    }
    return QStringLiteral("Planilla %1 devuelta: %2").arg(planilla).arg(s.columna(0).toString());
}

// Looks at the stored state, the same one pasoDelGuardado acts on, so the warning appears exactly
// when saving would take the approval away.
QString AvisoAprobada(Sesion& sesion, qint64 id) {
    const qint32 planilla = planillaDe(sesion, id);
    if (EstadoDeNombre(guardadoDe(sesion.conexionLocal, cuitDe(sesion), sesion.numeroActual,
                                  planilla)) != Estado::Aprobada) {
        return {};
    }
    return QStringLiteral(
               "La planilla %1 está aprobada: si guarda esta parcela vuelve a "
               "\"cargada\" y el supervisor debe aprobarla otra vez. ¿Guarda?")
        .arg(planilla);
}

// Reads the file on each call. A missing key, or a text that is not a number such as "true",
// converts to 0 and leaves the requirement off.
bool ExigeAprobacion(Sesion& sesion) {
    QSettings config(sesion.Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
    return config.value(QStringLiteral("Supervision/exigirAprobacion")).toInt() == 1;
}

// Starts with " AND " because it is pasted at the end of a WHERE that already has conditions. The
// two values are written into the text instead of bound, so the caller's parameter positions do
// not shift; both are integers.
QString CondicionEnvio(Sesion& sesion, qint64 cuit, qint32 lote) {
    if (!ExigeAprobacion(sesion)) {
        return {};
    }
    return QStringLiteral(
               " AND par_Planilla IN (SELECT planilla FROM PlanillaEstado WHERE "
               "cuit=%1 AND numero=%2 AND estado='aprobada')")
        .arg(cuit)
        .arg(lote);
}

// Complements CondicionEnvio: the same test of "aprobada", negated, over parcels that have
// something to send and have not been sent. A planilla with no stored row is held back too.
QList<qint32> Retenidas(Sesion& sesion, qint64 cuit, qint32 lote) {
    QList<qint32> l;
    if (!ExigeAprobacion(sesion)) {
        return l;
    }
    Sentencia s(sesion.conexionLocal,
                QStringLiteral("SELECT DISTINCT par_Planilla FROM Parcelas WHERE cuit=? AND "
                               "numero=? AND (par_Cargado=True OR par_NoUbicada=True) AND "
                               "par_Enviado=False AND par_Planilla NOT IN (SELECT planilla FROM "
                               "PlanillaEstado WHERE cuit=? AND numero=? AND estado='aprobada') "
                               "ORDER BY par_Planilla"));
    s.entero(1, cuit);
    s.entero(2, lote);
    s.entero(3, cuit);
    s.entero(4, lote);
    while (s.paso()) {
        l << static_cast<qint32>(s.columna(0).toLongLong());
    }
    return l;
}

QString AvisoRetenidas(const QList<qint32>& retenidas) {
    if (retenidas.isEmpty()) {
        return {};
    }
    // Keeps the message readable with many planillas: with 32 held back it names the first 30 and
    // ends in " y 2 más".
    constexpr int kNombradas = 30;
    QStringList numeros;
    for (qsizetype i = 0; i < retenidas.size() && i < kNombradas; ++i) {
        numeros << QString::number(retenidas[i]);
    }
    QString lista = numeros.join(QStringLiteral(", "));
    if (retenidas.size() > kNombradas) {
        lista += QStringLiteral(" y %1 más").arg(retenidas.size() - kNombradas);
    }
    return (retenidas.size() == 1
                ? QStringLiteral("La planilla %1 no está aprobada y no se envía.")
                : QStringLiteral("Las planillas %1 no están aprobadas y no se envían."))
        .arg(lista);
}

// The instance is created on the first call and lasts until the program ends, so the reference can
// be registered and kept.
AnotadorCambios& AnotadorPlanillas() {
    static Anotador anotador;
    return anotador;
}

}  // namespace planillas
