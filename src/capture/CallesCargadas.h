#pragma once

#include <QStringList>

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

}  // namespace captura
