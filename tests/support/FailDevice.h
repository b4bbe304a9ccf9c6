#pragma once

#include <QBuffer>

// Dispositivo que acepta los primeros bytes y falla después, como un disco que se llena:
// sirve para probar que cada escritor mira el resultado de sus escrituras.
class FailDevice : public QBuffer {
  public:
    explicit FailDevice(qint64 aceptados, QObject* padre = nullptr)
        : QBuffer(padre), aceptados_(aceptados) {}

  protected:
    qint64 writeData(const char* datos, qint64 largo) override {
        if (pos() + largo > aceptados_) {
            setErrorString(QStringLiteral("No hay espacio suficiente en el disco."));
            return -1;
        }
        return QBuffer::writeData(datos, largo);
    }

  private:
    qint64 aceptados_;
};
