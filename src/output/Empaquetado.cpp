#include "output/Empaquetado.h"

#include <sys/prctl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include "output/Archivos.h"
#include "output/AvanceGeneracion.h"
#include "output/FallaSalida.h"
#include "output/NombresSalida.h"

namespace salida {

const char* const kErrorZip = "Error con el Archivo Zip.";

namespace {

// Lo que el programa escriba más allá de esto no hace falta para explicar una falla.
constexpr qsizetype kSalidaMaxima = 8192;
// Cada cuánto se mira el límite, la cancelación y los eventos de la ventana de avance.
constexpr int kIntervaloEsperaMs = 50;
constexpr qint64 kDiezMB = 10 * 1024 * 1024;

// El límite como se aplicó, sin redondearlo: 60000 ms son "60 s" y 60300 ms, "60,3 s".
QString textoSegundos(qint64 ms) {
    QString texto = QString::number(ms / 1000);
    if (ms % 1000 != 0) {
        QString milesimas = QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
        while (milesimas.endsWith(QLatin1Char('0'))) {
            milesimas.chop(1);
        }
        texto += QLatin1Char(',') + milesimas;
    }
    return texto + QStringLiteral(" s");
}

[[noreturn]] void fallaZip(const QString& descripcion) {
    throw FallaSalida(descripcion + QLatin1Char('\r') + QString::fromUtf8(kErrorZip));
}

// Agrega un archivo de la carpeta al zip temporal, con su nombre solo ("-j"); mientras corre a
// la par de zip.
void agregar(Corrida& c, const QString& nombre, const std::function<void()>& mientras = {}) {
    ExigirProgramaZip(c);
    const QString real = NombreEnCarpeta(c.Trabajo(), nombre);
    if (real.isEmpty()) {
        fallaZip(QStringLiteral("No se encontró el archivo '%1'.").arg(c.Ruta(nombre)));
    }
    // Lo que zip lee y reescribe: el archivo nuevo y el zip temporal al que se agrega.
    const qint64 bytes = QFileInfo(c.Ruta(real)).size() +
                         QFileInfo(c.Ruta(QString::fromLatin1(kZipTemporal))).size();
    Espera espera;
    espera.limiteMs = c.zipBaseMs + bytes * c.zipMsPor10MB / kDiezMB;
    if (c.avance) {
        espera.cancelar = [&c] { return c.avance->Cancelado(); };
        espera.eventos = [&c] { c.avance->ProcesarEventos(); };
    }
    // Se corre en la carpeta de la corrida con nombres sueltos: ningún carácter de la ruta
    // (blancos, corchetes, un guión al principio) llega al programa. Sus archivos de paso quedan
    // junto al zip, en esa carpeta, que un corte deja registrada.
    const QStringList args{QStringLiteral("-u"), QStringLiteral("-j"),
                           QString::fromLatin1(kZipTemporal), real};
    const Ejecucion e = EjecutarYEsperar(c.programaZip, args, c.Trabajo(), mientras, espera);
    if (e.cancelado) {
        throw FallaSalida(QString::fromUtf8(kCancelada));
    }
    if (e.vencido) {
        fallaZip(QStringLiteral("El programa zip '%1' no terminó en %2 al agregar '%3': se lo "
                                "detuvo.")
                     .arg(c.programaZip, textoSegundos(espera.limiteMs), real));
    }
    if (!e.arranco) {
        fallaZip(QStringLiteral("No se pudo ejecutar el programa zip '%1' (%2).")
                     .arg(c.programaZip, e.error));
    }
    if (e.codigo != 0) {
        const QString detalle = e.salida.trimmed().isEmpty() ? e.error : e.salida.trimmed();
        fallaZip(QStringLiteral("El programa zip terminó con el código %1 al agregar '%2': %3")
                     .arg(e.codigo)
                     .arg(real, detalle));
    }
    if (NombreEnCarpeta(c.Trabajo(), QString::fromLatin1(kZipTemporal)).isEmpty()) {
        fallaZip(QStringLiteral("No se encontró el archivo '%1'.")
                     .arg(c.Ruta(QString::fromLatin1(kZipTemporal))));
    }
}

// Un "_tmp_Calix.zip" de una corrida anterior que falló recibiría las entradas nuevas ("-u")
// y se enviaría con las viejas: se borra antes de cada etapa.
void empezarTemporal(Corrida& c) {
    const QString temporal = QString::fromLatin1(kZipTemporal);
    Borrar(c.Trabajo(), temporal);
    c.Hecho(temporal);
}

}  // namespace

void ExigirProgramaZip(const Corrida& c) {
    if (c.programaZip.isEmpty()) {
        fallaZip(QStringLiteral(
            "No se encontró el programa zip en la carpeta de la aplicación ni en PATH."));
    }
}

QString ProgramaZip(const QString& carpetaAplicacion) {
    const QFileInfo propio(QDir(carpetaAplicacion).filePath(QStringLiteral("zip")));
    if (propio.isFile() && propio.isExecutable()) {
        return propio.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("zip"));
}

Ejecucion EjecutarYEsperar(const QString& programa, const QStringList& argumentos,
                           const QString& carpetaTrabajo, const std::function<void()>& mientras,
                           const Espera& condiciones) {
    Ejecucion r;
    QProcess proceso;
    // Muerto este proceso (un corte), zip no sigue escribiendo en la carpeta.
    proceso.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    proceso.setProgram(programa);
    proceso.setArguments(argumentos);
    proceso.setWorkingDirectory(carpetaTrabajo);
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    proceso.setStandardInputFile(QProcess::nullDevice());

    QEventLoop espera;
    bool termino = false;
    auto terminar = [&] {
        termino = true;
        espera.quit();
    };
    QObject::connect(&proceso, &QProcess::finished, &espera, terminar);
    QObject::connect(&proceso, &QProcess::errorOccurred, &espera,
                     [&](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart || error == QProcess::Crashed) {
                             terminar();
                         }
                     });
    QObject::connect(&proceso, &QProcess::readyRead, &espera, [&] {
        const QByteArray leido = proceso.readAll();
        if (r.salida.size() < kSalidaMaxima) {
            r.salida += QString::fromLocal8Bit(leido.left(kSalidaMaxima));
        }
    });
    QElapsedTimer reloj;
    QTimer vigia;
    vigia.setInterval(kIntervaloEsperaMs);
    QObject::connect(&vigia, &QTimer::timeout, &espera, [&] {
        if (proceso.state() == QProcess::NotRunning) {
            return;
        }
        if (condiciones.eventos) {
            condiciones.eventos();
        }
        if (!r.cancelado && condiciones.cancelar && condiciones.cancelar()) {
            r.cancelado = true;
            proceso.kill();
        } else if (!r.vencido && condiciones.limiteMs > 0 &&
                   reloj.elapsed() > condiciones.limiteMs) {
            r.vencido = true;
            proceso.kill();
        }
    });
    proceso.start();
    reloj.start();
    vigia.start();
    // Lo de mientras corre a la par del programa, siempre (aunque no haya arrancado: quien llama
    // cuenta con que corrió). Si falla, se espera igual a que el programa termine: cortado, zip
    // dejaría su archivo de paso en la carpeta.
    std::exception_ptr falla;
    if (mientras) {
        try {
            mientras();
        } catch (...) {
            falla = std::current_exception();
        }
    }
    // La falla al arrancar puede llegar dentro de start(): entonces no hay nada que esperar.
    if (!termino) {
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (falla) {
        proceso.waitForFinished(-1);
        std::rethrow_exception(falla);
    }
    r.arranco = proceso.error() != QProcess::FailedToStart;
    if (!r.arranco) {
        r.error = proceso.errorString();
        return r;
    }
    // Crashed y finished pueden llegar uno tras otro: se espera a que el proceso se cierre.
    proceso.waitForFinished(-1);
    r.salida += QString::fromLocal8Bit(proceso.readAll().left(kSalidaMaxima));
    if (proceso.exitStatus() == QProcess::NormalExit) {
        r.codigo = proceso.exitCode();
    } else {
        r.error = proceso.errorString();
    }
    return r;
}

QString NombreConResumen(const QString& nombre, const QString& archivo) {
    QFile f(archivo);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("leer"), archivo, CausaSistema(f)));
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    errno = 0;
    if (!md5.addData(&f)) {
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("leer"), archivo, CausaSistema(f)));
    }
    const qsizetype punto = nombre.indexOf(QLatin1Char('.'));
    return (punto < 0 ? nombre : nombre.left(punto)) + QLatin1Char('_') +
           QString::fromLatin1(md5.result().toHex());
}

void EmpaquetarDatos(Corrida& c, const QString& nombre) {
    empezarTemporal(c);
    agregar(c, nombre, c.mientrasComprime);
    c.Renombrar(QString::fromLatin1(kZipTemporal), QString::fromLatin1(kPaqueteInterior));
}

void EmpaquetarEnvio(Corrida& c) {
    const QString temporal = QString::fromLatin1(kZipTemporal);
    empezarTemporal(c);
    agregar(c, QString::fromLatin1(kDocumentoControl));
    agregar(c, QString::fromLatin1(kPaqueteInterior));
    // zip deja el paquete sólo para el dueño (su archivo de paso): lleva los permisos de los
    // documentos que escribió la corrida, los de la máscara del usuario.
    IgualarPermisos(c.Ruta(temporal), c.Ruta(QString::fromLatin1(kDocumentoControl)));
    // La secuencia se cuenta ahora, con los paquetes que otras corridas dejaron mientras tanto;
    // un nombre tomado no se pisa: va la secuencia siguiente. El nombre final se le da una vez
    // confirmadas las marcas: antes de eso un corte no deja un paquete con nombre de enviado.
    const QString base = NombreBaseSalida(c.carpeta, c.momento.date());
    const QString resto =
        NombreConResumen(base + QStringLiteral("-(CUIT") + c.cuit + QStringLiteral(").zip"),
                         c.Ruta(temporal))
            .mid(base.size()) +
        QStringLiteral(".zip");
    c.nombreBase = NombreBaseLibre(c.carpeta, base, resto);
    c.paquete = QDir(c.carpeta).filePath(c.nombreBase + resto);
    c.Borrar(QString::fromLatin1(kPaqueteInterior));
    c.Borrar(QString::fromLatin1(kDocumentoControl));
}

}  // namespace salida
