#pragma once

#include <QStringList>
#include <optional>

class Sesion;

namespace captura {

// Cuántas calles ofrece como mucho la completación, y desde cuántas letras escritas: con una
// sola el comienzo abarca hasta una de cada diez parcelas (la "s") y contarlas lleva más de lo
// que espera quien escribe.
inline constexpr int kCallesOfrecidas = 10;
inline constexpr int kLetrasParaOfrecer = 2;

// Las calles ya cargadas en el partido por la entidad actual que empiezan con lo escrito, sin
// mirar mayúsculas ni acentos (ClaveCalle): la que es igual a lo escrito primero, después las
// más usadas y, a igual uso, por su clave. Lo escrito entra como parámetro; menos de
// kLetrasParaOfrecer letras o un carácter fuera de ISO-8859-1 no ofrecen nada. Usa el índice
// parcial de las calles cargadas: no lee parcelas.
QStringList CallesParecidas(Sesion& sesion, qint32 partido, const QString& comienzo,
                            int limite = kCallesOfrecidas);

// La consulta de CallesParecidas; parámetros: cuit, partido, clave desde, clave hasta (excluida)
// y límite.
QString ConsultaCallesParecidas();

// El código postal y la localidad que más se cargaron con una calle en un partido.
struct CodigoDeCalle {
    qint32 codigoPostal = 0;
    qint32 codigoLocalidad = 0;
    bool operator==(const CodigoDeCalle&) const = default;
};

// Cuántas parcelas de la calle, de las últimas cargadas, se cuentan para elegir el código: una
// calle larga tiene miles y contarlas todas con cada calle escrita se notaría.
inline constexpr int kParcelasDeLaCalle = 400;

// Para una calle ya cargada en el partido por la entidad actual (la misma clave que la
// completación: sin mirar mayúsculas ni acentos), el código postal y la localidad más usados
// con ella entre sus últimas kParcelasDeLaCalle parcelas con ambos; a igual uso, los menores.
// Vacío si la calle no se cargó nunca en el partido o no es de ISO-8859-1.
std::optional<CodigoDeCalle> CodigoDeLaCalle(Sesion& sesion, qint32 partido, const QString& calle);

}  // namespace captura
