#pragma once

#include <QString>
#include <stdexcept>

// Error del motor de datos con el número que esperan quienes llaman (3022, 3021, 3356...).
class ErrorBase : public std::runtime_error {
  public:
    ErrorBase(int numero, const QString& descripcion)
        : std::runtime_error(descripcion.toStdString()),
          numero_(numero),
          descripcion_(descripcion) {}

    int numero() const { return numero_; }
    const QString& descripcion() const { return descripcion_; }

  private:
    int numero_;
    QString descripcion_;
};
