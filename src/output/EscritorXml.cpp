#include "output/EscritorXml.h"

#include <libxml/xmlwriter.h>

#include <QIODevice>
#include <cerrno>

#include "output/Archivos.h"
#include "output/FallaSalida.h"

namespace salida {

namespace {

const xmlChar* x(const char* texto) {
    return reinterpret_cast<const xmlChar*>(texto);
}

}  // namespace

int EscritorXml::escribir(void* contexto, const char* datos, int largo) {
    auto* yo = static_cast<EscritorXml*>(contexto);
    errno = 0;
    if (yo->destino_.write(datos, largo) != largo) {
        yo->causa_ = CausaSistema(errno, yo->destino_.errorString());
        return -1;
    }
    return largo;
}

void EscritorXml::anotarError(void* contexto, _xmlError* error) {
    // La causa que vale es la del dispositivo; libxml2 no escribe nada por su cuenta.
    auto* yo = static_cast<EscritorXml*>(contexto);
    if (yo->causa_.isEmpty() && error && error->message) {
        yo->causa_ = QString::fromUtf8(error->message).trimmed();
    }
}

int EscritorXml::cerrar(void*) {
    // El dispositivo lo cierra quien lo abrió, que mira si se vació bien.
    return 0;
}

EscritorXml::EscritorXml(QIODevice& destino, const QString& nombre)
    : destino_(destino), nombre_(nombre) {
    xmlSetStructuredErrorFunc(this, &EscritorXml::anotarError);
    xmlCharEncodingHandlerPtr latin1 = xmlFindCharEncodingHandler("ISO-8859-1");
    xmlOutputBufferPtr salida =
        latin1 ? xmlOutputBufferCreateIO(&EscritorXml::escribir, &EscritorXml::cerrar, this, latin1)
               : nullptr;
    if (salida) {
        escritor_ = xmlNewTextWriter(salida);
        if (!escritor_) {
            xmlOutputBufferClose(salida);
        }
    }
    if (!escritor_) {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        causa_ = QStringLiteral("sin memoria para el escritor XML");
        fallar();
    }
}

EscritorXml::~EscritorXml() {
    xmlFreeTextWriter(escritor_);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

void EscritorXml::fallar() {
    throw FallaSalida(
        TextoFallaArchivo(QStringLiteral("escribir"), nombre_,
                          causa_.isEmpty() ? QStringLiteral("error del escritor XML") : causa_));
}

void EscritorXml::comprobar(int resultado) {
    if (resultado < 0) {
        fallar();
    }
}

void EscritorXml::Comenzar() {
    // xmlTextWriterStartDocument escribiría el nombre de la codificación en mayúsculas; la
    // declaración va tal cual, y el codificador de la salida ya es ISO-8859-1.
    comprobar(
        xmlTextWriterWriteRaw(escritor_, x("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n")));
}

void EscritorXml::Abrir(const char* elemento) {
    comprobar(xmlTextWriterStartElement(escritor_, x(elemento)));
}

void EscritorXml::Atributo(const char* nombre, const char* valor) {
    comprobar(xmlTextWriterWriteAttribute(escritor_, x(nombre), x(valor)));
}

void EscritorXml::Cerrar() {
    comprobar(xmlTextWriterEndElement(escritor_));
}

void EscritorXml::Vacio(const char* elemento) {
    Abrir(elemento);
    Cerrar();
}

void EscritorXml::Elemento(const char* elemento, const QByteArray& texto) {
    // QByteArray termina siempre en cero, como pide el escritor.
    comprobar(xmlTextWriterWriteElement(escritor_, x(elemento), x(texto.constData())));
}

void EscritorXml::Terminar() {
    comprobar(xmlTextWriterEndDocument(escritor_));
    comprobar(xmlTextWriterFlush(escritor_));
}

}  // namespace salida
