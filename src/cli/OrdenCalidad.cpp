/*
 * Reads and runs the quality order on the chosen batch. With no options it analyses the batch and
 * prints the summary on stdout, with --csv it saves the result to a file as well, and with
 * unificar it merges one street into another instead. LeerPedidoCalidad checks the words and fills
 * the request, and CorrerCalidad acts on it without checking it again.
 */
#include "cli/OrdenCalidad.h"

#include <QFileInfo>
#include <cstdio>

#include "cli/Consola.h"
#include "data/Sesion.h"
#include "quality/Calidad.h"
#include "services/ErrorBase.h"

bool LeerPedidoCalidad(const QStringList& opciones, PedidoCalidad& pedido, QString& motivo) {
    if (opciones.isEmpty()) {
        return true;
    }
    if (opciones[0] == QStringLiteral("--csv")) {
        if (opciones.size() != 2 || opciones[1].isEmpty()) {
            motivo = QStringLiteral("Falta el archivo de --csv.");
            return false;
        }
        // Resolved now against the current directory, so a later change of directory does not move
        // the file.
        pedido.csv = QFileInfo(opciones[1]).absoluteFilePath();
        return true;
    }
    if (opciones[0] != QStringLiteral("unificar")) {
        motivo = QStringLiteral("Opción desconocida de calidad: ") + opciones[0];
        return false;
    }
    // Two shapes pass: three words, or five with --partido in fourth place, as in unificar "A" "B"
    // --partido 12.
    if (opciones.size() != 3 &&
        !(opciones.size() == 5 && opciones[3] == QStringLiteral("--partido"))) {
        motivo = QStringLiteral("Uso: calidad N unificar \"ORIGEN\" \"DESTINO\" [--partido P]");
        return false;
    }
    pedido.unificar = true;
    pedido.origen = opciones[1];
    pedido.destino = opciones[2];
    if (opciones.size() == 5) {
        bool ok = false;
        pedido.partido = opciones[4].trimmed().toInt(&ok);
        // Zero is refused because in the request it means every partido; to ask for that, the
        // option is left out.
        if (!ok || pedido.partido <= 0) {
            motivo = QStringLiteral("El partido no es válido: ") + opciones[4];
            return false;
        }
    }
    return true;
}

int CorrerCalidad(Sesion& sesion, const PedidoCalidad& pedido) {
    if (pedido.unificar) {
        try {
            const qint64 n =
                calidad::Unificar(sesion, pedido.partido, {pedido.origen}, pedido.destino);
            EscribirError(QStringLiteral("Se unificaron %1 parcelas.").arg(n));
            return 0;
        } catch (const ErrorBase& e) {
            EscribirError(e.descripcion());
            return 1;
        }
    }
    const calidad::Resultado r = calidad::Analizar(sesion);
    if (!pedido.csv.isEmpty()) {
        calidad::GuardarCsv(r, pedido.csv);
    }
    QByteArray texto;
    for (const QString& linea : calidad::TextoResumen(r)) {
        texto += linea.toUtf8() + '\n';
    }
    std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stdout);
    std::fflush(stdout);
    return 0;
}
