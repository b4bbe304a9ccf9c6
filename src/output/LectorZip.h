#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

// Lector mínimo de archivos zip para controlar el paquete antes de marcar nada como enviado:
// directorio central, entradas guardadas o comprimidas (deflate) y su CRC. El programa unzip
// no es parte de la aplicación, y leer en el proceso deja la memoria fija: los datos pasan por
// un búfer de tamaño fijo. No lee ZIP64 (archivos de más de 4 GB) ni entradas cifradas.
namespace salida {

class LectorZip {
  public:
    struct Entrada {
        QString nombre;
        quint16 banderas = 0;
        quint16 metodo = 0;  // 0 guardada, 8 deflate
        quint32 crc = 0;
        qint64 comprimido = 0;
        qint64 tamanio = 0;
        qint64 cabecera = 0;  // posición de la cabecera local, desde el inicio del zip
    };

    // El zip ocupa largo bytes del dispositivo (abierto) desde inicio: así se lee también un zip
    // guardado sin comprimir dentro de otro. Lanza FallaSalida si no es un zip legible.
    LectorZip(QIODevice& dispositivo, qint64 inicio, qint64 largo);

    const QList<Entrada>& Entradas() const { return entradas_; }
    // Posición de los datos de la entrada en el dispositivo.
    qint64 InicioDatos(const Entrada& e);
    // Pasa los datos de la entrada, ya descomprimidos, por trozos; comprueba tamaño y CRC.
    void Leer(const Entrada& e, const std::function<void(QByteArrayView)>& destino);

  private:
    [[noreturn]] void fallar(const QString& motivo) const;
    QByteArray leerEn(qint64 posicion, qint64 largo);

    QIODevice& d_;
    qint64 inicio_;
    qint64 largo_;
    QList<Entrada> entradas_;
};

// Controla el paquete final de una generación: es un zip con dos entradas de nombre solo, el
// documento de control y el paquete interior; éste tiene una sola entrada, el documento de
// datos, de tamanioDatos bytes, con la declaración al principio, el elemento DDJJ-CALIX
// cerrado al final y registros elementos DATOS. Lanza FallaSalida con el motivo.
void ControlarPaquete(const QString& ruta, qint64 registros, qint64 tamanioDatos);

}  // namespace salida
