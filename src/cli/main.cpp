#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "batches/ListaVaresta.h"
#include "cli/Consola.h"
#include "data/Arranque.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/CFormulario.h"

namespace {

enum Salida { Bien = 0, Fallo = 1, Uso = 2 };

const char* const kUso =
    "Uso: calix-cli [--carpeta CARPETA] CUIT ORDEN\n"
    "Órdenes:\n"
    "  varesta listar              un lote por línea: número, informado, última fecha y totales\n"
    "  varesta agregar N           agrega el lote N\n"
    "  varesta eliminar N          elimina el lote N con sus parcelas\n"
    "  importar N ARCHIVO          importa el archivo de parcelas en el lote N\n"
    "CARPETA es la carpeta de la aplicación (por omisión, la del programa).\n";

int uso(const QString& motivo = {}) {
    if (!motivo.isEmpty()) {
        EscribirError(motivo);
    }
    std::fputs(kUso, stderr);
    return Uso;
}

void escribirSalida(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray u = (t + QLatin1Char('\n')).toUtf8();
    std::fwrite(u.constData(), 1, static_cast<size_t>(u.size()), stdout);
    std::fflush(stdout);
}

bool leerNumero(const QString& texto, qint32& numero) {
    bool ok = false;
    numero = texto.toInt(&ok);
    return ok;
}

bool existeLote(Sesion& sesion, qint32 numero) {
    return CFormulario::ExisteRegistro(sesion.conexionLocal, QStringLiteral("Varesta"),
                                       QStringLiteral("cuit=") + sesion.cuitActual +
                                           QStringLiteral(" and numero=") +
                                           QString::number(numero));
}

void elegirLote(Sesion& sesion, qint32 numero) {
    sesion.numeroActual = numero;
    sesion.condicionActual = ArmarCondicion(sesion);
}

int listar(Sesion& sesion) {
    ListaVaresta lista(sesion);
    lista.Cargar(QString());
    for (const ListaVaresta::Fila& fila : lista.Filas()) {
        elegirLote(sesion, fila.numero);
        QStringList campos{QString::number(fila.numero), fila.informada, fila.ultimaFecha};
        for (qint64 total : CalcularTotales(sesion)) {
            campos << QString::number(total);
        }
        escribirSalida(campos.join(QLatin1Char('\t')));
    }
    elegirLote(sesion, 0);
    return Bien;
}

int importar(Sesion& sesion, qint32 numero, const QString& ruta) {
    if (!existeLote(sesion, numero)) {
        EscribirError(QStringLiteral("No existe el Varesta %1.").arg(numero));
        return Fallo;
    }
    elegirLote(sesion, numero);
    if (!QFileInfo(ruta).isFile()) {
        sesion.mensajes->MostrarAdvertencia(
            QStringLiteral("No se pudo localizar el archivo especificado."));
        return Fallo;
    }
    ControlConsola control(sesion);
    const bool bien = control.Importar(ruta);
    escribirSalida(control.Resultados());
    return bien ? Bien : Fallo;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication aplicacion(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString carpeta = QCoreApplication::applicationDirPath();
    if (!args.isEmpty() && args.first() == QStringLiteral("--carpeta")) {
        if (args.size() < 2) {
            return uso(QStringLiteral("Falta la carpeta de la aplicación."));
        }
        carpeta = QFileInfo(args[1]).absoluteFilePath();
        args = args.mid(2);
    }
    if (args.size() < 2) {
        return uso();
    }
    const QString cuit = args[0];
    const QString orden = args[1];
    const QStringList resto = args.mid(2);
    qint32 numero = 0;
    QString ruta;
    if (orden == QStringLiteral("varesta")) {
        const QString sub = resto.value(0);
        if (!((sub == QStringLiteral("listar") && resto.size() == 1) ||
              ((sub == QStringLiteral("agregar") || sub == QStringLiteral("eliminar")) &&
               resto.size() == 2))) {
            return uso();
        }
        if (sub == QStringLiteral("eliminar") && !leerNumero(resto[1], numero)) {
            return uso(QStringLiteral("El número de Varesta no es válido: ") + resto[1]);
        }
    } else if (orden == QStringLiteral("importar")) {
        if (resto.size() != 2) {
            return uso();
        }
        if (!leerNumero(resto[0], numero)) {
            return uso(QStringLiteral("El número de Varesta no es válido: ") + resto[0]);
        }
        // El arranque cambia la carpeta actual: la ruta se fija antes.
        ruta = QFileInfo(resto[1]).absoluteFilePath();
    } else {
        return uso(QStringLiteral("Orden desconocida: ") + orden);
    }

    if (orden == QStringLiteral("importar")) {
        // Un Ctrl+C temprano también cancela la corrida en vez de cortar el proceso.
        AtenderInterrupcion();
    }
    MensajesConsola mensajes;
    CajaConsola cajas;
    Sesion sesion(carpeta);
    sesion.mensajes = &mensajes;
    sesion.cajas = &cajas;
    OpcionesArranque opciones;
    // Los números y fechas de la importación no dependen de la configuración del proceso.
    opciones.verificarRegional = false;
    if (!EjecutarArranque(sesion, cuit, opciones)) {
        return Uso;
    }

    if (orden == QStringLiteral("importar")) {
        return importar(sesion, numero, ruta);
    }
    const QString sub = resto[0];
    if (sub == QStringLiteral("listar")) {
        return listar(sesion);
    }
    if (sub == QStringLiteral("agregar")) {
        QString criterio;
        return AgregarVaresta(sesion, resto[1], criterio) ? Bien : Fallo;
    }
    if (!existeLote(sesion, numero)) {
        EscribirError(QStringLiteral("No existe el Varesta %1.").arg(numero));
        return Fallo;
    }
    return BorrarPorCuitNumero(sesion, sesion.cuitActual, numero) ? Bien : Fallo;
}
