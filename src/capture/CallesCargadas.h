#pragma once

#include <QStringList>

class Sesion;

namespace captura {

// Cuántas calles ofrece como mucho la completación.
inline constexpr int kCallesOfrecidas = 10;

// Las calles ya cargadas en el partido por la entidad actual que empiezan con lo escrito, sin
// mirar mayúsculas ni acentos (ClaveCalle), las más usadas primero (las formas de escribir una
// misma calle suman juntas y van seguidas, la más usada primero); a igual uso, por su clave.
// Lo escrito entra como parámetro; un comienzo vacío o con caracteres fuera de
// ISO-8859-1 no ofrece nada. Usa el índice parcial de las calles cargadas: no lee parcelas.
QStringList CallesParecidas(Sesion& sesion, qint32 partido, const QString& comienzo,
                            int limite = kCallesOfrecidas);

// La consulta de CallesParecidas; parámetros: cuit, partido, clave desde, clave hasta (excluida)
// y límite.
QString ConsultaCallesParecidas();

}  // namespace captura
