#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
struct _xmlError;
struct _xmlTextWriter;

namespace salida {

// Documento XML escrito de corrido (xmlTextWriter) sobre un dispositivo, en ISO-8859-1: ningún
// documento queda entero en memoria. Cada escritura se comprueba; la primera que falla corta
// con FallaSalida, que nombra el archivo.
class EscritorXml {
  public:
    EscritorXml(QIODevice& destino, const QString& nombre);
    ~EscritorXml();
    EscritorXml(const EscritorXml&) = delete;
    EscritorXml& operator=(const EscritorXml&) = delete;

    // La declaración exacta: version="1.0" encoding="iso-8859-1".
    void Comenzar();
    void Abrir(const char* elemento);
    void Atributo(const char* nombre, const char* valor);
    void Cerrar();
    // Elemento sin contenido.
    void Vacio(const char* elemento);
    // Elemento con texto (UTF-8; lo que no entra en ISO-8859-1 va como referencia de carácter).
    void Elemento(const char* elemento, const QByteArray& texto);
    // Cierra lo abierto y vacía todo en el dispositivo.
    void Terminar();

  private:
    void comprobar(int resultado);
    [[noreturn]] void fallar();

    QIODevice& destino_;
    QString nombre_;
    QString causa_;
    _xmlTextWriter* escritor_ = nullptr;

    static int escribir(void* contexto, const char* datos, int largo);
    static int cerrar(void* contexto);
    static void anotarError(void* contexto, _xmlError* error);
};

}  // namespace salida
