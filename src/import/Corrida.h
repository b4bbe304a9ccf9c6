#pragma once

#include <QFile>
#include <QIODevice>
#include <QString>
#include <memory>

#include "services/Mensajes.h"

class Sesion;

// Lo que las pasadas ven de la corrida: sus variables y por dónde informan. Cada pasada devuelve
// cómo terminó y el control de la corrida decide qué sigue.
class Corrida {
  public:
    explicit Corrida(Sesion& s) : sesion(s) {}
    virtual ~Corrida() = default;
    Corrida(const Corrida&) = delete;
    Corrida& operator=(const Corrida&) = delete;

    Sesion& sesion;

    bool cancelar = false;         // pedido de cancelación (ESC)
    qint32 lineasLeidas = 0;       // lo fija la pasada de carga y otra vez la de importación
    qint32 filasAgregadas = 0;     // filas puestas en la tabla de paso
    qint64 cantidadInformada = 0;  // la que muestra el resultado
    QString archivo;               // nombre completo del archivo elegido
    // Qué tiene el archivo cuando la corrida falla por él (vacío, no es de texto, planillas
    // repetidas...); va en el resultado, antes de los errores de cada línea.
    QString motivoFallo;
    // Cada cuánto se dejan correr los eventos durante un recorrido (milisegundos).
    int intervaloEventos = 5;

    // Agrega un mensaje y un salto de línea al texto de resultados.
    virtual void agregarResultado(const QString& mensaje) = 0;
    virtual void vaciarResultados() = 0;
    virtual void estadoImportacion(const QString& texto) = 0;
    // Lo que la corrida tiene que decir o preguntar al usuario: lo muestra quien la lleva (la
    // ventana o la consola), en el momento en que la corrida lo dice.
    virtual void avisar(const Aviso& aviso) = 0;
    virtual bool decidir(const Pregunta& pregunta) = 0;
    // Caja simple del sistema ("Aviso", "Proceso cancelado"...).
    void caja(const QString& texto, const QString& titulo, CajaSistema::Icono icono) {
        avisar(Aviso::EnCaja(texto, titulo, icono));
    }
    // Deja correr los eventos pendientes (allí llega ESC), a lo sumo cada intervaloEventos.
    virtual void permitirEventos(bool forzar = false) = 0;
    virtual void progresoMinimo(qint64 valor) = 0;
    virtual void progresoMaximo(qint64 valor) = 0;
    virtual void progresoValor(qint64 valor) = 0;
    virtual void capturaTeclado(bool activo) = 0;
    virtual void punteroEspera(bool espera) = 0;
    // Archivo que la corrida escribe (el registro de inconsistencias), sin abrir. Las pruebas
    // ponen uno que falla como un disco lleno.
    virtual std::unique_ptr<QIODevice> archivoEscritura(const QString& ruta) {
        return std::make_unique<QFile>(ruta);
    }
};
