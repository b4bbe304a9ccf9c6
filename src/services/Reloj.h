#pragma once

#include <QDateTime>

// Única fuente de "ahora": las pruebas la reemplazan para fijar la hora.
class Reloj {
  public:
    virtual ~Reloj() = default;
    virtual QDateTime ahora() const = 0;
    // Momento en UTC con milisegundos, para ordenar lo que pasa dentro del mismo segundo.
    virtual QDateTime instante() const { return ahora().toUTC(); }
};

class RelojSistema : public Reloj {
  public:
    QDateTime ahora() const override {
        QDateTime t = QDateTime::currentDateTime();
        // El motor guarda segundos enteros: se descartan los milisegundos.
        return t.addMSecs(-t.time().msec());
    }
    QDateTime instante() const override { return QDateTime::currentDateTimeUtc(); }
};
