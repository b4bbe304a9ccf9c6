#pragma once

#include <QString>

#include "services/ErrorBase.h"

class QSqlError;

// Números de error del motor que la aplicación distingue, con su descripción en castellano.
namespace ErroresMotor {
constexpr int Generico = 3000;
constexpr int SinEdicion = 3020;
constexpr int SinRegistroActivo = 3021;
constexpr int Duplicado = 3022;
constexpr int NoEncontrado = 3024;
constexpr int DiscoLleno = 3026;
constexpr int SinConexion = 3151;
constexpr int SoloLectura = 3027;
// El servidor no aceptó al usuario o su contraseña (la ventana de ingreso pide otra vez).
constexpr int CuentaNoValida = 3029;
constexpr int SinTransaccion = 3034;
constexpr int ErrorDisco = 3043;
constexpr int ArchivoEnUso = 3045;
constexpr int Danada = 3049;
constexpr int SinPermiso = 3051;
constexpr int ClaveNula = 3058;
constexpr int PocosParametros = 3061;
constexpr int Sintaxis = 3075;
constexpr int TablaNoEncontrada = 3078;
constexpr int CampoPequeno = 3163;
constexpr int RegistroRelacionado = 3201;
constexpr int CambioAjeno = 3197;
constexpr int YaExiste = 3204;
constexpr int ElementoNoEncontrado = 3265;
constexpr int CampoNulo = 3314;
constexpr int ReglaValidacion = 3317;
constexpr int FormatoNoReconocido = 3343;
constexpr int Desbordamiento = 3349;
constexpr int AbiertaExclusiva = 3356;
constexpr int ObjetoNoValido = 3420;
constexpr int ConversionTipo = 3421;

// Descripción del número; detalle es lo que la descripción nombra (el archivo, el campo, el
// texto del motor). Sin detalle se da la forma que no lo nombra.
QString Descripcion(int numero, const QString& detalle = {});
ErrorBase Error(int numero, const QString& detalle = {});

// Traduce un error de SQLite por su código extendido (o primario); el texto del motor sólo
// cuando el código no alcanza, y para el nombre de la regla CHECK que falló.
ErrorBase DeSqlite(int codigo, const QString& texto, const QString& ruta);
// El mismo, desde el error que da Qt SQL (su código nativo es el extendido de SQLite).
ErrorBase DeQt(const QSqlError& error, const QString& ruta);
// Traduce un error de PostgreSQL por su SQLSTATE; destino nombra el servidor en los mensajes.
ErrorBase DePostgres(const QString& estado, const QString& texto, const QString& destino);
// El error que da Qt SQL con el controlador de PostgreSQL (su código nativo es el SQLSTATE).
ErrorBase DeQtPostgres(const QSqlError& error, const QString& destino);
}  // namespace ErroresMotor
