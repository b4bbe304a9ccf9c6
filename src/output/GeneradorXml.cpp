#include "output/GeneradorXml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <charconv>
#include <optional>

#include "data/general.h"
#include "output/Archivos.h"
#include "output/AvanceGeneracion.h"
#include "output/Empaquetado.h"
#include "output/EscritorXml.h"
#include "output/FallaSalida.h"
#include "output/Relleno.h"
#include "services/CBaseDatos.h"
#include "services/Transaccion.h"

namespace salida {

namespace {

enum class Forma { Ceros, Espacios, Marca };

struct CampoRegistro {
    const char* columna;
    int ancho;
    Forma forma;
};

// El registro de 106 caracteres, campo por campo y en orden.
constexpr CampoRegistro kRegistro[] = {
    {"par_Planilla", 6, Forma::Ceros},  {"par_Pdo", 3, Forma::Ceros},
    {"par_Pda", 6, Forma::Ceros},       {"par_ParN", 4, Forma::Ceros},
    {"par_ParL", 3, Forma::Espacios},   {"par_SubP", 3, Forma::Espacios},
    {"par_Circ", 2, Forma::Ceros},      {"par_Secc", 2, Forma::Espacios},
    {"par_ChaN", 4, Forma::Ceros},      {"par_ChaL", 2, Forma::Espacios},
    {"par_QtaN", 4, Forma::Ceros},      {"par_QtaL", 3, Forma::Espacios},
    {"par_FraN", 4, Forma::Ceros},      {"par_FraL", 3, Forma::Espacios},
    {"par_MzaN", 4, Forma::Ceros},      {"par_MzaL", 3, Forma::Espacios},
    {"par_Calle", 30, Forma::Espacios}, {"par_Nro", 5, Forma::Ceros},
    {"par_Medio", 1, Forma::Marca},     {"par_CodLoc", 5, Forma::Ceros},
    {"par_CodPo", 4, Forma::Ceros},     {"par_NoUbicada", 1, Forma::Marca},
    {"par_EstBa", 1, Forma::Marca},     {"par_EstEd", 1, Forma::Marca},
    {"par_EstEC", 1, Forma::Marca},     {"par_Actividad", 1, Forma::Marca},
};

// Cada cuántos registros se dejan correr los eventos (sin los del usuario): la ventana se
// repinta mientras se escribe un lote grande.
constexpr qint64 kRegistrosPorEventos = 16384;

// Un texto que no cabe tal cual en ISO-8859-1 (o con caracteres de control) rompería las
// posiciones del registro o el documento: la parcela no se envía. Casi siempre es ASCII
// imprimible y basta mirar los bytes; si no, decide la rutina compartida.
void exigirTransmisible(QByteArrayView texto, const Sentencia& fila, const char* columna) {
    for (const char ch : texto) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x7F) {
            const QString t = QString::fromUtf8(texto);
            const qsizetype i = PrimerCaracterNoLatin1(t);
            if (i < 0) {
                return;
            }
            throw FallaSalida(
                QStringLiteral("La parcela de la planilla %1, partida %2 tiene en %3 un carácter "
                               "que no se puede transmitir (U+%4, posición %5): corríjala antes "
                               "de generar. No se generó nada.")
                    .arg(fila.columna(0).toLongLong())
                    .arg(fila.columna(2).toLongLong())
                    .arg(QLatin1String(columna))
                    .arg(t.at(i).unicode(), 4, 16, QLatin1Char('0'))
                    .arg(i + 1));
        }
    }
}

QByteArray utf8(const QString& texto) {
    return texto.toUtf8();
}

// Encabezado común a los dos documentos; tamanio sólo en el de control.
void escribirEncabezado(EscritorXml& w, const Corrida& c, const qint64* tamanio) {
    w.Comenzar();
    w.Abrir("DDJJ-CALIX");
    w.Atributo("TipoXml", "XML_");

    w.Abrir("DATOS-CONTROL");
    for (const char* hijo : {"NUMERO-COMPROBANTE", "FECHA-CARGA", "HORA-CARGA", "MARCA-TRANSFERIDO",
                             "FECHA-TRANSFERIDO"}) {
        w.Vacio(hijo);
    }
    w.Cerrar();

    // El nombre del programa entregado, sea cual sea el frente que genera.
    w.Abrir("DATOS-APLICATIVO");
    w.Elemento("APLICATIVO", QByteArrayLiteral("Calix"));
    w.Elemento("VERSION", QByteArray::number(CALIX_VERSION_MAYOR) + '.' +
                              QByteArray::number(CALIX_VERSION_MENOR));
    w.Elemento("RELEASE", QByteArray::number(CALIX_REVISION));
    w.Cerrar();

    w.Abrir("DATOS-WEB");
    w.Elemento("N-CUIT", utf8(c.cuit));
    w.Elemento("C-RAZON-SOCIAL", utf8(c.razonSocial));
    w.Elemento("FECHA-GENERADA", utf8(c.momento.toString(QStringLiteral("ddMMyyyy"))));
    w.Elemento("HORA-GENERADA", utf8(c.momento.toString(QStringLiteral("HHmmss"))));
    w.Elemento("C-CONCEP", QByteArrayLiteral("001"));
    w.Elemento("TIPO-REGIMEN", QByteArrayLiteral("98"));
    w.Elemento("C-DESCRIP-REGIMEN", QByteArray());
    if (tamanio) {
        w.Elemento("TAMANIO", QByteArray::number(*tamanio));
    }
    w.Cerrar();
}

// Abre un archivo nuevo de la corrida, lo escribe y lo cierra comprobando que llegó entero.
template <typename Escribir>
void escribirArchivo(Corrida& c, const QString& nombre, Escribir escribir) {
    QFile archivo(c.Ruta(nombre));
    // Nunca pisa un archivo que ya estaba: el nombre de paso es de esta corrida.
    errno = 0;
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        throw FallaSalida(
            TextoFallaArchivo(QStringLiteral("crear"), archivo.fileName(), CausaSistema(archivo)));
    }
    c.Hecho(nombre);
    escribir(archivo);
    errno = 0;
    archivo.close();
    if (archivo.error() != QFileDevice::NoError) {
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("escribir"), archivo.fileName(),
                                            CausaSistema(archivo)));
    }
}

}  // namespace

const char* const kFiltroParcelasAEnviar =
    "cuit=? AND numero=? AND (par_Cargado=TRUE OR par_NoUbicada=TRUE) AND par_Enviado=FALSE";

QString ConsultaParcelasAEnviar(const QString& soloPlanillas) {
    QStringList columnas;
    for (const CampoRegistro& campo : kRegistro) {
        columnas << QString::fromLatin1(campo.columna);
    }
    // El orden es el de la clave principal: el motor la recorre sin ordenar nada.
    return QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM Parcelas WHERE ") + QString::fromLatin1(kFiltroParcelasAEnviar) +
           soloPlanillas + QStringLiteral(" ORDER BY par_Planilla, par_Pdo, par_Pda, par_ParN");
}

void AgregarRegistro(QByteArray& destino, const Sentencia& fila) {
    int columna = 0;
    for (const CampoRegistro& campo : kRegistro) {
        // Un entero se escribe como lo escribiría el motor ("-5", "120"), sin pedirle el texto:
        // es la mayor parte del tiempo de un lote grande.
        const std::optional<qint64> entero =
            campo.forma == Forma::Espacios ? std::nullopt : fila.enteroGuardado(columna);
        char cifras[24];
        QByteArrayView texto;
        if (entero) {
            const auto fin = std::to_chars(cifras, cifras + sizeof cifras, *entero).ptr;
            texto = QByteArrayView(cifras, fin - cifras);
        } else {
            // Un campo sin valor va vacío: ceros o blancos hasta el ancho, "0" en una marca.
            texto = fila.textoUtf8(columna);
        }
        ++columna;
        switch (campo.forma) {
            case Forma::Ceros:
                AgregarCeros(destino, texto, campo.ancho);
                break;
            case Forma::Espacios:
                exigirTransmisible(texto, fila, campo.columna);
                AgregarEspacios(destino, texto, campo.ancho);
                break;
            case Forma::Marca:
                destino += (!texto.isEmpty() && texto != "0") ? '1' : '0';
                break;
        }
    }
}

qint64 EscribirXmlDatos(CBaseDatos& base, const Corrida& c, QIODevice& destino,
                        const QString& nombre) {
    EscritorXml w(destino, nombre);
    escribirEncabezado(w, c, nullptr);
    Sentencia parcelas(base, ConsultaParcelasAEnviar(c.soloPlanillas));
    parcelas.entero(1, c.cuit.toLongLong());
    parcelas.entero(2, c.numero);
    QByteArray registro;
    registro.reserve(256);
    qint64 registros = 0;
    while (parcelas.paso()) {
        registro.resize(0);
        AgregarRegistro(registro, parcelas);
        w.Elemento("DATOS", registro);
        if (++registros % kRegistrosPorEventos == 0) {
            if (c.avance) {
                c.avance->Registros(registros, c.totalRegistros);
            }
            c.Atender();
        }
    }
    w.Terminar();
    if (c.avance) {
        c.avance->Registros(registros, c.totalRegistros);
    }
    return registros;
}

void EscribirXmlControl(const Corrida& c, QIODevice& destino, const QString& nombre) {
    EscritorXml w(destino, nombre);
    escribirEncabezado(w, c, &c.tamanioDatos);
    w.Terminar();
}

void GenerarXmlDatos(CBaseDatos& base, Corrida& c) {
    const QString datos = QString::fromLatin1(kDocumentoDatos);
    c.nombreBase = NombreBaseSalida(c.carpeta, c.momento.date());
    const QString paso = c.nombreBase + QStringLiteral("x.xml");
    escribirArchivo(c, paso, [&](QIODevice& archivo) {
        c.registros = EscribirXmlDatos(base, c, archivo, c.Ruta(paso));
    });
    c.tamanioDatos = QFileInfo(c.Ruta(paso)).size();
    c.Renombrar(paso, datos);
    EmpaquetarDatos(c, datos);
}

void GenerarXmlControl(Corrida& c) {
    const QString control = QString::fromLatin1(kDocumentoControl);
    const QString paso = c.nombreBase + QStringLiteral("-[") + c.cuit + QStringLiteral("]x.xml");
    escribirArchivo(c, paso,
                    [&](QIODevice& archivo) { EscribirXmlControl(c, archivo, c.Ruta(paso)); });
    c.Renombrar(paso, control);
    c.Borrar(QString::fromLatin1(kDocumentoDatos));
    EmpaquetarEnvio(c);
}

}  // namespace salida
