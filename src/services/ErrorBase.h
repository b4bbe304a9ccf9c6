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

// Números de error del motor que la aplicación distingue.
namespace ErroresMotor {
constexpr int Generico = 3000;
constexpr int NoEncontrado = 3024;
constexpr int SoloLectura = 3027;
constexpr int ArchivoEnUso = 3045;
constexpr int SinPermiso = 3051;
constexpr int ClaveNula = 3058;
constexpr int CampoPequeno = 3163;
constexpr int CampoNulo = 3314;
constexpr int Duplicado = 3022;
constexpr int SinRegistroActivo = 3021;
constexpr int FormatoNoReconocido = 3343;
constexpr int Desbordamiento = 3349;
constexpr int AbiertaExclusiva = 3356;
constexpr int ConversionTipo = 3421;
constexpr int Sintaxis = 3075;
constexpr int SinTransaccion = 3034;
}  // namespace ErroresMotor
