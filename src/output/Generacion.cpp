#include "output/Generacion.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include "data/Sesion.h"
#include "output/Archivos.h"
#include "output/Empaquetado.h"
#include "output/FallaSalida.h"
#include "output/GeneradorXml.h"
#include "output/LectorZip.h"
#include "services/Transaccion.h"

namespace salida {

namespace {

const QString kTituloAplicacion = QStringLiteral("Calix");

// Lo que se puede saber antes de escribir nada.
void comprobarDestino(const Corrida& c) {
    if (!QFileInfo(c.carpeta).isDir()) {
        throw FallaSalida(QStringLiteral("No existe la carpeta de destino '%1'.").arg(c.carpeta));
    }
    ExigirProgramaZip(c);
    // Un documento o paquete interior que quedó de una corrida que no terminó no se toca ni se
    // envía: se avisa antes de escribir nada.
    for (const char* nombre : {kDocumentoDatos, kDocumentoControl, kPaqueteInterior}) {
        if (!NombreEnCarpeta(c.carpeta, QString::fromLatin1(nombre)).isEmpty()) {
            throw FallaSalida(QString::fromUtf8(kYaExiste));
        }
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
    Sentencia parcelas(base,
                       QStringLiteral("UPDATE Parcelas SET par_Enviado=TRUE, par_FecEnvio=? WHERE "
                                      "cuit=? AND numero=? AND (par_Cargado=TRUE OR "
                                      "par_NoUbicada=TRUE) AND par_Enviado=FALSE"));
    parcelas.texto(1, fecha);
    parcelas.entero(2, c.cuit.toLongLong());
    parcelas.entero(3, c.numero);
    parcelas.ejecutar();
    const qint64 marcadas = sqlite3_changes64(base.Nativo());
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
    if (sqlite3_changes64(base.Nativo()) != 1) {
        throw ErroresMotor::Error(ErroresMotor::SinRegistroActivo);
    }
}

}  // namespace

Generado GenerarResultados(Sesion& sesion, const QString& ruta) {
    Generado r;
    Corrida c;
    c.carpeta = ruta;
    c.cuit = sesion.cuitActual;
    c.razonSocial = sesion.razonSocial;
    c.numero = sesion.numeroActual;
    CajaSistema& cajas = *sesion.cajas;
    try {
        c.momento = sesion.Ahora();
        c.programaZip = ProgramaZip(sesion.carpetaAplicacion);
        comprobarDestino(c);
        // Una sola unidad de escritura desde la lectura de las parcelas hasta sus marcas: otro
        // programa sobre la misma base no cambia entre tanto lo que se envía.
        CBaseDatos& base = sesion.conexionLocal;
        Transaccion transaccion(base);
        comprobarLote(base, c);
        // Las marcas, que reescriben todo el lote, corren mientras zip comprime: es el mismo
        // tiempo de espera.
        c.mientrasComprime = [&] { marcarEnviadas(base, c); };
        GenerarXmlDatos(base, c);
        sesion.nombreBaseSalida = c.nombreBase;
        GenerarXmlControl(c);
        ControlarPaquete(c.paquete, c.registros, c.tamanioDatos);
        AsegurarEnDisco(c.paquete);
        transaccion.Confirmar();
    } catch (const FallaSalida& f) {
        c.Limpiar();
        cajas.Mostrar(f.texto(), kTituloAplicacion, CajaSistema::Icono::Ninguno);
        return r;
    } catch (const ErrorBase& e) {
        c.Limpiar();
        if (e.numero() == ErroresMotor::SinRegistroActivo) {
            cajas.Mostrar(QStringLiteral("No Hay Registros Activos"), QStringLiteral("ERROR !!!"),
                          CajaSistema::Icono::Exclamacion);
        } else {
            cajas.Mostrar(e.descripcion(), kTituloAplicacion, CajaSistema::Icono::Ninguno);
        }
        return r;
    } catch (const std::exception& e) {
        c.Limpiar();
        cajas.Mostrar(QStringLiteral("Error inesperado: ") + QString::fromLocal8Bit(e.what()),
                      kTituloAplicacion, CajaSistema::Icono::Ninguno);
        return r;
    }

    r.hecho = true;
    r.paquete = c.paquete;
    r.parcelas = c.registros;
    r.momento = c.momento;
    cajas.Mostrar(QStringLiteral("Se ha Generado el Documento XML en la Carpeta: ") + ruta +
                      QStringLiteral("\r\r") + QStringLiteral("Nombre del Archivo a Transmitir: ") +
                      QFileInfo(c.paquete).fileName(),
                  QStringLiteral("Archivo Generado"), CajaSistema::Icono::Informacion);
    return r;
}

}  // namespace salida
