#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>

class AnotadorCambios;
class Sesion;

// Estadísticas del trabajo de cada operador: se anotan mientras se trabaja (al guardar, no por
// tecla) y se leen por lote o de todos los lotes.
namespace supervision {

// Sin una tecla por más de esto, el tiempo cuenta como pausa.
inline constexpr qint64 kPausaMs = 2 * 60 * 1000;

// Teclas y tiempos de la ventana de carga, juntados en memoria: se escriben con el guardado
// siguiente (o al cerrar la ventana), nunca por tecla. Uno por sesión a la vez.
class ContadorTrabajo {
  public:
    explicit ContadorTrabajo(Sesion& sesion);
    ~ContadorTrabajo();
    ContadorTrabajo(const ContadorTrabajo&) = delete;
    ContadorTrabajo& operator=(const ContadorTrabajo&) = delete;

    // Una tecla en la ventana, en sesion.Instante().
    void Tecla();
    // Lo juntado hasta ahora (teclas y tiempos), y vuelve a cero: quien lo toma lo escribe.
    struct Pendiente {
        qint64 teclas = 0, msTrabajo = 0, msPausa = 0;
    };
    Pendiente Tomar();
    // Al cerrar la ventana: cierra el último tramo y lo escribe en su propia transacción. No
    // lanza: si la base está tomada se pierden sólo esas teclas.
    void Cerrar(qint32 numero) noexcept;

    // El contador de la ventana de carga abierta en la sesión, o nullptr.
    static ContadorTrabajo* Activo(const Sesion& sesion);

  private:
    void tramoHasta(const QDateTime& instante);

    Sesion& sesion_;
    QDateTime ultimo_;
    qint64 teclas_ = 0;
    qint64 msTrabajo_ = 0;
    qint64 msPausa_ = 0;
};

// Ganchos de los guardados de la carga, dentro de su transacción. leida es la fila como estaba
// antes de guardar: una parcela ya cargada cuenta como corrección.
void AnotarGuardado(Sesion& sesion, const QVariantMap& leida);
void AnotarNoUbicada(Sesion& sesion, qint64 id);
// Los mismos ganchos para la carga; el arranque lo registra.
AnotadorCambios& AnotadorTrabajo();

// Suma contadores a la fila de (lote, operador, hoy); dentro de la transacción de quien llama.
struct Sumandos {
    qint64 cargadas = 0, noUbicadas = 0, correcciones = 0, teclas = 0, msTrabajo = 0, msPausa = 0,
           camposVerificados = 0, erroresOperador = 0, erroresVerificador = 0;
};
void SumarTrabajo(Sesion& sesion, qint32 numero, const QString& operador, const Sumandos& s);

// Una fila de la estadística: un operador en un día (de un lote o de todos).
struct FilaEstadistica {
    QString operador;
    QDate dia;
    Sumandos s;
    // El usuario del sistema, si no es el operador (en el servidor el operador es el usuario
    // del servidor), y el equipo donde trabajó.
    QString login;
    QString equipo;
    double horasTrabajo() const { return s.msTrabajo / 3600000.0; }
    double horasPausa() const { return s.msPausa / 3600000.0; }
    // Por hora de trabajo; 0 sin tiempo registrado.
    double parcelasPorHora() const;
    double teclasPorHora() const;
    // Errores del operador cada 10.000 campos verificados; 0 sin campos verificados.
    double erroresPor10000() const;
};

// Los totales de cada operador, de todos los días de las filas; ordenados por operador.
QList<FilaEstadistica> TotalesPorOperador(const QList<FilaEstadistica>& filas);

// Parcelas atendidas (cargadas y no ubicadas) por día de cada operador, para el gráfico. Un día
// sólo de verificación o correcciones no es un día sin carga: no entra.
struct CargaDiaria {
    QMap<QString, QList<QPair<QDate, qint64>>> porOperador;
    QDate desde, hasta;  // nulas sin ningún día con carga
    qint64 maximo = 1;   // el mayor del día, nunca menos de 1: la escala del gráfico
};
CargaDiaria CargaPorDia(const QList<FilaEstadistica>& filas);

// Escala del eje de parcelas del gráfico: de 0 a tope con una marca cada paso (1, 2 o 5 por una
// potencia de diez), todas en números enteros y a lo sumo seis intervalos. El tope queda por
// encima del mayor, así su punto no se corta en el borde.
struct EscalaEntera {
    qint64 tope = 1;
    qint64 paso = 1;
    int marcas() const { return static_cast<int>(tope / paso) + 1; }
};
EscalaEntera EscalaDeParcelas(qint64 maximo);

// numero 0: todos los lotes de la entidad. Ordenadas por día y operador.
QList<FilaEstadistica> LeerEstadisticas(Sesion& sesion, qint32 numero);

// Fin previsto del lote al ritmo actual: parcelas sin cargar divididas por el promedio diario de
// los últimos días trabajados (hasta 7).
struct Proyeccion {
    qint64 pendientes = 0;
    double porDia = 0;
    QDate fin;  // nula si no hay ritmo todavía
};
Proyeccion ProyectarFin(Sesion& sesion, qint32 numero);

// Las estadísticas como CSV (texto UTF-8, con encabezados, separadas por punto y coma).
QByteArray EstadisticasCsv(const QList<FilaEstadistica>& filas);

}  // namespace supervision
