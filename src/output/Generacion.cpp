#include "output/Generacion.h"

#include "data/CandadoLote.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <optional>

#include "backup/Respaldos.h"
#include "data/Sesion.h"
#include "history/Historial.h"
#include "output/Archivos.h"
#include "output/AvanceGeneracion.h"
#include "output/ControlGeneracion.h"
#include "output/Empaquetado.h"
#include "output/FallaSalida.h"
#include "output/GeneradorXml.h"
#include "output/LectorZip.h"
#include "output/RegistroGeneracion.h"
#include "services/Transaccion.h"
#include "sheets/Planillas.h"

namespace salida {

namespace {

// Un lote sin nada que enviar o con una planilla a medias: el aviso de la lista de lotes.
struct Rechazo {
    QString texto;
};

const QString kTituloAplicacion = QStringLiteral("Calix");

// Lo que se puede saber antes de escribir nada.
void comprobarDestino(const Corrida& c) {
    if (!QFileInfo(c.carpeta).isDir()) {
        throw FallaSalida(QStringLiteral("No existe la carpeta de destino '%1'.").arg(c.carpeta));
    }
    ExigirProgramaZip(c);
}

// La carpeta de paso de la corrida, con una marca propia: lo único que crea en la carpeta de
// destino hasta dar al paquete su nombre final. Nada de otra corrida (de otro proceso o de otro
// puesto, en una carpeta compartida) se llama igual.
QString carpetaDePaso(const Corrida& c) {
    for (;;) {
        const QString nombre = QString::fromLatin1(kPrefijoPasoZip) +
                               QString::number(QRandomGenerator::global()->generate64(), 36);
        if (EntradaEnCarpeta(c.carpeta, nombre).isEmpty()) {
            return nombre;
        }
    }
}

// Lo que la lista de lotes controla antes de "Xml", otra vez con la base tomada: otro programa
// pudo generar el mismo lote entre tanto.
void comprobarDatos(CBaseDatos& base, const Corrida& c) {
    const QString rechazo = RechazoResultados(
        base, QStringLiteral("cuit=%1 and numero=%2").arg(c.cuit.toLongLong()).arg(c.numero) +
                  c.soloPlanillas);
    if (!rechazo.isEmpty()) {
        throw Rechazo{rechazo};
    }
}

void comprobarLote(CBaseDatos& base, const Corrida& c) {
    Sentencia lote(base, QStringLiteral("SELECT 1 FROM Varesta WHERE cuit=? AND numero=?"));
    lote.entero(1, c.cuit.toLongLong());
    lote.entero(2, c.numero);
    if (!lote.paso()) {
        throw ErroresMotor::Error(ErroresMotor::SinRegistroActivo);
    }
}

// Las parcelas escritas y el lote, con el mismo momento. La transacción se abrió antes de leer
// las parcelas y nadie más escribe mientras tanto: se marcan exactamente las escritas. Las marcas
// quedan dentro de la transacción, que sólo se confirma con el paquete controlado.
void marcarEnviadas(CBaseDatos& base, const Corrida& c) {
    const QString fecha = TextoFechaMotor(c.momento);
    Sentencia parcelas(
        base, QStringLiteral("UPDATE Parcelas SET par_Enviado=TRUE, par_FecEnvio=? WHERE ") +
                  QString::fromLatin1(kFiltroParcelasAEnviar) + c.soloPlanillas);
    parcelas.texto(1, fecha);
    parcelas.entero(2, c.cuit.toLongLong());
    parcelas.entero(3, c.numero);
    parcelas.ejecutar();
    const qint64 marcadas = parcelas.filasAfectadas();
    if (marcadas != c.registros) {
        throw FallaSalida(QStringLiteral("Se escribieron %1 parcelas y se iban a marcar %2 como "
                                         "enviadas: no se marcó ninguna.")
                              .arg(c.registros)
                              .arg(marcadas));
    }
    Sentencia lote(
        base,
        QStringLiteral("UPDATE Varesta SET genero=TRUE, par_fecha=? WHERE cuit=? AND numero=?"));
    lote.texto(1, fecha);
    lote.entero(2, c.cuit.toLongLong());
    lote.entero(3, c.numero);
    lote.ejecutar();
    if (lote.filasAfectadas() != 1) {
        throw ErroresMotor::Error(ErroresMotor::SinRegistroActivo);
    }
}

}  // namespace

Generado GenerarResultados(Sesion& sesion, const QString& ruta,
                           const OpcionesGeneracion& opciones) {
    Generado r;
    Corrida c;
    c.carpeta = ruta;
    c.cuit = sesion.cuitActual;
    c.razonSocial = sesion.razonSocial;
    c.numero = sesion.numeroActual;
    c.avance = opciones.avance;
    c.equipo = sesion.equipo;
    c.zipBaseMs = opciones.zipBaseMs;
    c.zipMsPor10MB = opciones.zipMsPor10MB;
    c.soloPlanillas = planillas::CondicionEnvio(sesion, c.cuit.toLongLong(), c.numero);
    CBaseDatos& base = sesion.conexionLocal;
    const auto mostrar = [&](const QString& texto, const QString& titulo,
                             CajaSistema::Icono icono) {
        if (c.avance) {
            c.avance->Terminado();
        }
        r.avisos << Aviso::EnCaja(texto, titulo, icono);
    };
    // La copia previa termina donde termina la escritura, también cuando falla: su aviso va
    // antes del mensaje final.
    std::optional<respaldo::Previa> copia;
    const auto terminarCopia = [&] {
        if (copia) {
            r.avisos << copia->Cerrar();
            copia.reset();
        }
    };
    bool registrada = false;
    bool confirmada = false;
    // Deshace lo que la corrida dejó y olvida su registro; no lanza. Confirmadas las marcas no
    // se deshace nada: lo que falte lo completa la corrida siguiente del puesto.
    auto deshacer = [&] {
        if (!confirmada) {
            c.Limpiar();
        }
        if (registrada) {
            OlvidarCorrida(base, c);
        }
    };
    try {
        c.momento = sesion.Ahora();
        c.programaZip = ProgramaZip(sesion.carpetaAplicacion);
        // Lo que dejó una corrida cortada de este puesto, en su propia transacción: un rechazo
        // de esta corrida no lo deshace. Otra corrida viva en la misma carpeta no estorba: cada
        // una escribe en su carpeta de paso y el nombre final no pisa a otro.
        RecuperarGeneraciones(base, c.equipo);
        {
            // Con la base tomada: los controles y la carpeta de paso de esta corrida, que queda
            // registrada antes de crear nada.
            Transaccion registro(base);
            comprobarLote(base, c);
            comprobarDatos(base, c);
            comprobarDestino(c);
            c.nombreBase = NombreBaseSalida(c.carpeta, c.momento.date());
            c.pasoZip = carpetaDePaso(c);
            RegistrarArchivos(base, c, {c.pasoZip});
            registro.Confirmar();
            registrada = true;
        }
        c.CrearTrabajo();
        // Los controles pasaron: la copia va justo antes de escribir. Sin ella (y sin que el
        // usuario acepte seguir así) no se genera; ya se dijo por qué. La copia se revisa
        // mientras se genera y queda listada al salir de aquí.
        copia.emplace(respaldo::Respaldos(sesion).AntesDeOperar(respaldo::Motivo::Generacion,
                                                                opciones.seguirSinCopia));
        r.avisos << copia->TomarAvisos();
        if (!*copia) {
            deshacer();
            return r;
        }
        // Una sola unidad de escritura desde la lectura de las parcelas hasta sus marcas: otro
        // programa sobre la misma base no cambia entre tanto lo que se envía.
        Transaccion transaccion(base);
        // En el servidor el candado es del lote: los demás lotes se siguen cargando, y un
        // guardado en éste espera un momento y dice que se está generando.
        TomarLote(base, c.cuit.toLongLong(), c.numero, UsoLote::Exclusivo);
        comprobarLote(base, c);
        comprobarDatos(base, c);
        if (c.avance) {
            c.avance->Etapa(EtapaGeneracion::Escribiendo);
            if (c.avance->ConTotal()) {
                c.totalRegistros =
                    base.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE ") +
                                     QString::fromLatin1(kFiltroParcelasAEnviar) + c.soloPlanillas,
                                 {c.cuit.toLongLong(), c.numero})
                        .toLongLong();
            }
        }
        // Las marcas, que reescriben todo el lote, corren mientras zip comprime: es el mismo
        // tiempo de espera. Quedan en la transacción hasta que el paquete pasa el control.
        c.mientrasComprime = [&] {
            if (c.avance) {
                c.avance->Etapa(EtapaGeneracion::Marcando);
            }
            marcarEnviadas(base, c);
            if (c.avance) {
                c.avance->Etapa(EtapaGeneracion::Empaquetando);
            }
        };
        GenerarXmlDatos(base, c);
        GenerarXmlControl(c);
        sesion.nombreBaseSalida = c.nombreBase;
        if (c.avance) {
            c.avance->Etapa(EtapaGeneracion::Controlando);
        }
        const QString temporal = c.Ruta(QString::fromLatin1(kZipTemporal));
        ControlarPaquete(temporal, c.registros, c.tamanioDatos);
        c.Atender();  // lo último que se puede cancelar
        AsegurarEnDisco(temporal);
        // El registro pasa a decir "paquete confirmado" en la misma transacción que las marcas.
        RegistrarPaqueteConfirmado(base, c);
        // Una fila por corrida con el paquete y la cantidad, junto con las marcas.
        historial::AnotarLote(sesion, c.cuit.toLongLong(), c.numero, historial::Tipo::Generacion,
                              c.registros, QFileInfo(c.paquete).fileName());
        transaccion.Confirmar();
        confirmada = true;
        registrada = false;
        // Confirmado: el nombre final. Si un corte llega antes, lo pone la corrida siguiente.
        Renombrar(c.carpeta, c.pasoZip + QLatin1Char('/') + QString::fromLatin1(kZipTemporal),
                  QFileInfo(c.paquete).fileName());
        AsegurarEnDisco(c.paquete);
        QDir(c.Trabajo()).removeRecursively();
        OlvidarCorrida(base, c);
        terminarCopia();
    } catch (const Rechazo& rechazo) {
        terminarCopia();
        deshacer();
        mostrar(rechazo.texto, QStringLiteral("Atención !!!"), CajaSistema::Icono::Error);
        return r;
    } catch (const FallaSalida& f) {
        terminarCopia();
        deshacer();
        mostrar(f.texto(), kTituloAplicacion, CajaSistema::Icono::Ninguno);
        return r;
    } catch (const ErrorBase& e) {
        terminarCopia();
        deshacer();
        if (e.numero() == ErroresMotor::SinRegistroActivo) {
            mostrar(QStringLiteral("No Hay Registros Activos"), QStringLiteral("ERROR !!!"),
                    CajaSistema::Icono::Exclamacion);
        } else {
            mostrar(e.descripcion(), kTituloAplicacion, CajaSistema::Icono::Ninguno);
        }
        return r;
    } catch (const std::exception& e) {
        terminarCopia();
        deshacer();
        mostrar(QStringLiteral("Error inesperado: ") + QString::fromLocal8Bit(e.what()),
                kTituloAplicacion, CajaSistema::Icono::Ninguno);
        return r;
    }

    r.hecho = true;
    r.paquete = c.paquete;
    r.parcelas = c.registros;
    r.momento = c.momento;
    mostrar(QStringLiteral("Se ha Generado el Documento XML en la Carpeta: ") + ruta +
                QStringLiteral("\r\r") + QStringLiteral("Nombre del Archivo a Transmitir: ") +
                QFileInfo(c.paquete).fileName(),
            QStringLiteral("Archivo Generado"), CajaSistema::Icono::Informacion);
    return r;
}

}  // namespace salida
