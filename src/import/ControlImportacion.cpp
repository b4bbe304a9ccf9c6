/*
 * Runs one parcel import from start to finish and builds the text that reports it. Importar resets
 * the run's state and hands over to correrPasadas, which goes through the load, format and type
 * checks, then the backup copy, then the insertion, and stops early when a step gives no reason to
 * go on. The passes receive this same object and report progress, messages and counts through it.
 * An ESC arrives while permitirEventos attends the window, so cancelling only raises a flag and
 * writes the report; the running pass stops when it next looks at that flag.
 */
#include "import/ControlImportacion.h"

#include "backup/Respaldos.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QStringEncoder>
#include <cerrno>

#include "data/Sesion.h"
#include "import/CargaParcelas.h"
#include "import/Verificacion.h"
#include "services/CausaArchivo.h"
#include "services/ErrorBase.h"

namespace {
// GuardarResultados writes the text exactly as it was accumulated, so the CR LF has to be in it
// from the start.
const QString kSalto = QStringLiteral("\r\n");
}

ControlImportacion::ControlImportacion(Sesion& s) : Corrida(s) {}

void ControlImportacion::agregarResultado(const QString& mensaje) {
    resultados_ += mensaje;
    resultados_ += kSalto;
    resultadosCambiados();
}

void ControlImportacion::vaciarResultados() {
    resultados_.clear();
    resultadosCambiados();
}

void ControlImportacion::estadoImportacion(const QString& texto) {
    mostrarEstado(texto.trimmed());
}

// The state is also kept here because teclaEscape consults it before accepting a cancellation.
void ControlImportacion::capturaTeclado(bool activo) {
    capturando_ = activo;
    capturarTeclas(activo);
}

void ControlImportacion::progresoMinimo(qint64 valor) {
    minimo_ = valor;
}

void ControlImportacion::progresoMaximo(qint64 valor) {
    maximo_ = valor;
}

// The progress setters only store numbers, so a pass can call them on each line; the drawing waits
// for permitirEventos or ImportarF.
void ControlImportacion::progresoValor(qint64 valor) {
    valor_ = valor;
}

void ControlImportacion::permitirEventos(bool forzar) {
    // Los eventos corren cada pocos milisegundos, no en cada línea: un archivo grande no se
    // demora por atender la ventana.
    if (!forzar && reloj_.isValid() && reloj_.elapsed() < intervaloEventos) {
        return;
    }
    mostrarProgreso(minimo_, maximo_, valor_);
    procesarEventos();
    // Restarted after the events have run, so the time spent attending the window does not count
    // towards the next interval.
    reloj_.start();
}

// Closes the progress display. With true it also writes the result block; with false it writes
// none unless something throws, and the caller adds it with mostrarResultado when it is still
// needed.
void ControlImportacion::ImportarF(bool exito) {
    try {
        estadoImportacion(QStringLiteral("Cerrando..."));
        progresoMinimo(0);
        progresoMaximo(100);
        // Must be set before mostrarResultado, which prints it: 120 rows out of 120 lines gives
        // "120 de 120 registro(s)".
        cantidadInformada = exito ? filasAgregadas : 0;
        progresoValor(100);
        mostrarProgreso(minimo_, maximo_, valor_);
        if (exito) {
            exito_ = true;
            mostrarResultado(true);
        }
        punteroEspera(false);
    } catch (const ErrorBase& e) {
        agregarResultado(QStringLiteral("Error interno en funcion ImportarF: ") + e.descripcion());
        mostrarResultado(false);
        punteroEspera(false);
    } catch (const std::exception& e) {
        agregarResultado(QStringLiteral("Error interno en funcion ImportarF: ") +
                         QString::fromUtf8(e.what()));
        mostrarResultado(false);
        punteroEspera(false);
    }
}

// Puts a dated heading above the messages gathered so far and a closing line below them. It does
// not empty the text, so a second call wraps the first block inside a new one.
void ControlImportacion::mostrarResultado(bool exito) {
    const QDateTime ahora = sesion.Ahora();
    QString bloque = QStringLiteral("- Día: ") + ahora.toString(QStringLiteral("dd/MM/yyyy")) +
                     QStringLiteral(" - - - - - - - - Hora:") +
                     ahora.toString(QStringLiteral("HH:mm")) + kSalto + kSalto;
    const QString inicio = QStringLiteral(" - RESULTADO: La importación del archivo ") + archivo;
    // A cancellation outweighs success: with cancelar set, even a call with true reports the
    // import as cancelled.
    if (exito && !cancelar) {
        bloque += inicio + QStringLiteral(" ha sido exitosa.") + kSalto +
                  QStringLiteral(" -                      Se han importado ") +
                  QString::number(cantidadInformada) + QStringLiteral(" de ") +
                  QString::number(lineasLeidas) + QStringLiteral(" registro(s).") + kSalto + kSalto;
    } else if (cancelar) {
        bloque += inicio + QStringLiteral(" ha sido cancelada por el usuario.") + kSalto + kSalto;
    } else {
        bloque +=
            inicio + QStringLiteral(" ha fracasado, ningun registro se ha importado.") + kSalto;
        if (!motivoFallo.isEmpty()) {
            bloque += motivoFallo + kSalto;
        }
        bloque += kSalto;
    }
    resultados_ = bloque + resultados_ +
                  QStringLiteral("- - - - - - - - - - - - -   FIN   - - - - - - - - - - - - -");
    resultadosCambiados();
    vistaResultados();
    punteroEspera(false);
}

// Serves both ESC and an abandoned import. It reports and restores the window but does not touch
// cancelar, so an abandoned import, where the flag is still false, is reported as failed and not
// as cancelled by the user.
void ControlImportacion::cancelarImportacion() {
    capturaTeclado(false);
    mostrarPanel(QStringLiteral("Cancelando importación..."));
    ImportarF(false);
    mostrarResultado(false);
    punteroEspera(false);
    habilitarSalir(true);
    mostrarEstado(QString());
    mostrarPanel(QStringLiteral("Ultima importación cancelada"));
}

void ControlImportacion::teclaEscape() {
    if (!enCorrida_ || !capturando_) {
        return;
    }
    // Goes before the report, since mostrarResultado reads the flag to choose its wording.
    cancelar = true;
    cancelarImportacion();
}

bool ControlImportacion::Importar(const QString& ruta, const QString& nombre) {
    // The name is only for the report; the passes read from ruta.
    archivo = nombre.isEmpty() ? ruta : nombre;
    motivoFallo.clear();
    enCorrida_ = true;
    exito_ = false;
    punteroEspera(true);
    capturaTeclado(true);
    cancelar = false;
    mostrarPanel(QStringLiteral("Presione ESC para cancelar el proceso"));
    habilitarSalir(false);
    // With an invalid clock the first permitirEventos does not wait for the interval and draws at
    // once.
    reloj_.invalidate();
    correrPasadas(ruta);
    capturaTeclado(false);
    habilitarSalir(true);
    enCorrida_ = false;
    return exito_ && !cancelar;
}

void ControlImportacion::correrPasadas(const QString& ruta) {
    const ResultadoCarga carga = verificarCarga(*this, ruta);
    if (carga.fin == FinPasada::Cancelada) {
        ImportarF(false);
        return;
    }
    // Sin ninguna línea (vacío, o no se pudo leer) no hay nada que revisar ni que respaldar.
    if (lineasLeidas == 0) {
        punteroEspera(false);
        mostrarResultado(false);
        return;
    }
    switch (verificarFormato(*this, ruta, carga.lineaUtf8)) {
        case FinPasada::Cancelada:
            ImportarF(false);
            return;
        case FinPasada::ConErrores:
            punteroEspera(false);
            mostrarResultado(false);
            return;
        case FinPasada::Completa:
            break;
    }
    try {
        // Only errors stop here. If ESC was pressed during this pass, the flow continues, but
        // importarParcelas then reads no line, sets importacionValida to false and ends as
        // Cancelada.
        if (verificarTipos(*this, ruta) == FinPasada::ConErrores) {
            punteroEspera(false);
            mostrarResultado(false);
            return;
        }
        // El archivo ya pasó las revisiones: la copia se hace justo antes de escribir, se revisa
        // mientras se importa y queda listada al salir de aquí.
        respaldo::Previa copia = respaldo::Respaldos(sesion).AntesDeOperar(
            respaldo::Motivo::Importacion, [this](const Pregunta& p) { return decidir(p); });
        const auto avisarCopia = [this](const Avisos& avisos) {
            for (const Aviso& a : avisos) {
                avisar(a);
            }
        };
        // Delivered before checking the copy, so its notices also appear when the import is
        // refused for lack of one.
        avisarCopia(copia.TomarAvisos());
        // Lo que diga la copia al terminar sale al salir de aquí, también ante un error.
        const auto terminar = qScopeGuard([&] {
            // This runs inside the guard's destructor, and an exception leaving it would terminate
            // the program.
            try {
                avisarCopia(copia.Cerrar());
            } catch (...) {
                // Ya se está atendiendo otra cosa; el aviso de la copia no la tapa.
            }
        });
        if (!copia) {
            agregarResultado(
                QStringLiteral("Importación cancelada: no se hizo la copia de respaldo."));
            ImportarF(false);
            mostrarResultado(false);
            return;
        }
        const ResultadoImportacion importacion = importarParcelas(*this, ruta);
        switch (importacion.fin) {
            case ResultadoImportacion::Fin::Importada:
                estadoImportacion(QStringLiteral("Proceso de Importacion Finalizado...."));
                caja(QStringLiteral("Importación Correcta") + QLatin1Char('\r') +
                         QStringLiteral("Cantidad de Lineas Leidas: ") +
                         QString::number(lineasLeidas),
                     QStringLiteral("Aviso"), CajaSistema::Icono::Ninguno);
                ImportarF(true);
                punteroEspera(false);
                break;
            // No block is written here: importacionValida is false in this case, and the check
            // after the switch writes it.
            case ResultadoImportacion::Fin::Fallida:
                estadoImportacion(QStringLiteral("Hubo Error en la Importación ...."));
                punteroEspera(false);
                break;
            case ResultadoImportacion::Fin::Cancelada:
                caja(QStringLiteral("Proceso cancelado"), QStringLiteral("Aviso"),
                     CajaSistema::Icono::Ninguno);
                ImportarF(false);
                break;
            case ResultadoImportacion::Fin::Abandonada:
                // Added first so that the block written by cancelarImportacion includes it.
                // importacionValida is still true here, so the check below does not write a second
                // block.
                agregarResultado(importacion.mensaje);
                cancelarImportacion();
                break;
        }
        // Sin datos que usar, el resultado dice por qué; tras un ESC en la pasada de tipos es el
        // segundo bloque de resultado de la corrida.
        if (!sesion.importacionValida) {
            ImportarF(false);
            mostrarResultado(false);
        }
    } catch (const ErrorBase& e) {
        agregarResultado(QStringLiteral("Error verificando datos: ") + e.descripcion());
        ImportarF(false);
        punteroEspera(false);
        mostrarResultado(false);
    }
}

bool ControlImportacion::GuardarResultados(const QString& ruta, QString* error) const {
    const QString otraCosa = NoArchivoComun(ruta);
    if (!otraCosa.isEmpty()) {
        if (error) {
            *error = TextoFallaArchivo(QStringLiteral("crear"), ruta,
                                       QStringLiteral("es %1, no un archivo").arg(otraCosa));
        }
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the destination only on commit, so a
    // failure leaves any earlier results file intact.
    QSaveFile archivo(ruta);
    // Successful calls do not clear errno; zeroing it keeps an older failure from passing as the
    // cause of this one.
    errno = 0;
    if (!archivo.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = TextoFallaArchivo(QStringLiteral("crear"), ruta, CausaSistema(archivo));
        }
        return false;
    }
    if (!GuardarResultados(archivo, error)) {
        archivo.cancelWriting();
        return false;
    }
    errno = 0;
    if (!archivo.commit()) {
        if (error) {
            *error = TextoFallaArchivo(QStringLiteral("escribir"), ruta, CausaSistema(archivo));
        }
        return false;
    }
    return true;
}

bool ControlImportacion::GuardarResultados(QIODevice& destino, QString* error) const {
    // Texto simple de Windows: un byte por carácter y CR LF, como los archivos de parcelas.
    QStringEncoder latin1(QStringEncoder::Latin1);
    // "Día" takes three bytes here, against four in UTF-8; a character outside Latin-1 is
    // replaced.
    const QByteArray datos = latin1.encode(resultados_);
    errno = 0;
    // A partial write counts as a failure too.
    if (destino.write(datos) == datos.size()) {
        return true;
    }
    if (error) {
        auto* archivo = qobject_cast<QFileDevice*>(&destino);
        *error = QStringLiteral("No se pudo escribir el archivo de resultados (%1).")
                     .arg(archivo ? CausaSistema(*archivo) : destino.errorString());
    }
    return false;
}
