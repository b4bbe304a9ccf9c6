/*
 * Lists the sheets of the session's current batch as CSV on stdout, or moves the named sheets
 * through one step: assign, approve or return. LeerPedidoPlanillas turns the words into a request
 * and refuses it with a reason if something needed is absent. CorrerPlanillas then lists when paso
 * is empty and otherwise makes the change, with its outcome going to stderr.
 */
#include "cli/OrdenPlanillas.h"

#include <cstdio>

#include "cli/Consola.h"
#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "sheets/Planillas.h"

namespace {

const QString kUso = QStringLiteral(
    "Uso: planillas N [asignar|aprobar|devolver PLANILLA... [--a PERSONA] [--nota TEXTO]]");

}  // namespace

bool LeerPedidoPlanillas(const QStringList& opciones, PedidoPlanillas& pedido, QString& motivo) {
    if (opciones.isEmpty()) {
        return true;
    }
    pedido.paso = opciones[0];
    if (pedido.paso != QStringLiteral("asignar") && pedido.paso != QStringLiteral("aprobar") &&
        pedido.paso != QStringLiteral("devolver")) {
        motivo = QStringLiteral(
                     "Paso desconocido de planillas: %1 (asignar, aprobar o "
                     "devolver).")
                     .arg(pedido.paso);
        return false;
    }
    // Numbers and options may come in any order: devolver 3 --nota "falta calle" 4 gives sheets 3
    // and 4 with that note.
    for (qsizetype i = 1; i < opciones.size(); ++i) {
        const QString& o = opciones[i];
        if (o == QStringLiteral("--a") || o == QStringLiteral("--nota")) {
            // The word after the option is its value whatever it looks like, so in --a 12 the 12
            // is the person and not a sheet. If an option is repeated, the last value stays.
            if (i + 1 >= opciones.size()) {
                motivo = QStringLiteral("Falta el valor de %1.").arg(o);
                return false;
            }
            (o == QStringLiteral("--a") ? pedido.persona : pedido.nota) = opciones[++i];
            continue;
        }
        bool ok = false;
        const qint32 n = o.trimmed().toInt(&ok);
        // toInt would take "+3" as 3, so the plus sign is refused apart. Zero passes as a sheet
        // number.
        if (!ok || n < 0 || o.trimmed().startsWith(u'+')) {
            motivo = QStringLiteral("Número de planilla no válido: %1").arg(o);
            return false;
        }
        pedido.planillas << n;
    }
    if (pedido.planillas.isEmpty()) {
        motivo = QStringLiteral("Nombre al menos una planilla. ") + kUso;
        return false;
    }
    // Trimming serves just for this test: the person travels in the request as it was typed,
    // spaces included.
    if (pedido.paso == QStringLiteral("asignar") && pedido.persona.trimmed().isEmpty()) {
        motivo = QStringLiteral("Falta --a PERSONA: a quién se asignan las planillas.");
        return false;
    }
    if (pedido.paso == QStringLiteral("devolver") && pedido.nota.trimmed().isEmpty()) {
        motivo = QStringLiteral("Falta --nota TEXTO: qué hay que corregir.");
        return false;
    }
    return true;
}

int CorrerPlanillas(Sesion& sesion, const PedidoPlanillas& pedido) {
    const qint64 cuit = sesion.cuitActual.toLongLong();
    try {
        if (pedido.paso.isEmpty()) {
            // The whole listing is gathered before any of it is written, so an ErrorBase halfway
            // leaves stdout empty and the exit code at 1.
            QByteArray texto;
            planillas::EscribirCsv(sesion.conexionLocal, cuit, sesion.numeroActual,
                                   [&](const QString& linea) { texto += linea.toUtf8() + '\n'; });
            std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stdout);
            std::fflush(stdout);
            return 0;
        }
        // Devolver is what remains after the other two, which holds because LeerPedidoPlanillas
        // lets no other word through. A new step needs its own branch here and in the closing
        // message, or it would run as a return.
        const planillas::Paso paso =
            pedido.paso == QStringLiteral("asignar")   ? planillas::Paso::Asignar
            : pedido.paso == QStringLiteral("aprobar") ? planillas::Paso::Aprobar
                                                       : planillas::Paso::Devolver;
        planillas::Cambiar(sesion, cuit, sesion.numeroActual, pedido.planillas, paso,
                           pedido.persona, pedido.nota);
        const char* hecho = paso == planillas::Paso::Asignar   ? "asignadas"
                            : paso == planillas::Paso::Aprobar ? "aprobadas"
                                                               : "devueltas";
        EscribirError(QStringLiteral("Planillas %1: %2.")
                          .arg(QLatin1String(hecho))
                          .arg(pedido.planillas.size()));
        return 0;
    } catch (const ErrorBase& e) {
        EscribirError(e.descripcion());
        return 1;
    }
}
