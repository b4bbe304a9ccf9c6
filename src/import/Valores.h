#pragma once

#include <QString>
#include <QStringView>

// Reconocimiento de valores de los archivos de parcelas: números, fechas, CUIT y booleanos.

// Números con la configuración regional que exige el sistema: coma decimal, punto de miles.
bool EsNumerico(QStringView texto);
// Valor de un texto numérico (EsNumerico); false si no lo es.
bool LeerNumero(QStringView texto, double& valor);
// Número inicial del texto: saltea blancos, el punto es decimal, corta en lo demás (0 si no hay).
double NumeroInicial(QStringView texto);
// Fecha día/mes/año con "/" o "-".
bool EsFecha(QStringView texto);
bool esBooleano(QStringView texto);
bool esCuit(QStringView texto);
// Sin coma, el primer punto pasa a ser la coma decimal (12.5 es 12,5). Devuelve el mismo texto
// cuando no cambia; si cambia, la copia queda en `copia`, así no se pide memoria en cada campo.
QStringView normalizarDecimal(QStringView texto, QString& copia);
// CLng: número entero de 32 bits redondeado al par; ErrorBase 13 si no es número, 6 si desborda.
qint32 convertirLargo(QStringView texto);

// Sólo se quitan blancos; una tabulación es parte del campo.
QStringView recortarBlancos(QStringView texto);
// Mayúsculas de un carácter por byte (como en Windows): el largo no cambia.
void mayusculasLatin1(QStringView texto, QString& destino);
