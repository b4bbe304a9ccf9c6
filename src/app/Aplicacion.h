#pragma once

#include <QApplication>
#include <QElapsedTimer>

class CMensajes;

// La aplicación de escritorio con un último resguardo: una excepción que se escapa del manejador
// de un evento de cualquier ventana no termina el programa (Qt no la admite y el programa cae);
// se avisa con el servicio de mensajes y la ventana sigue.
class Aplicacion : public QApplication {
    Q_OBJECT
  public:
    Aplicacion(int& argc, char** argv);
    ~Aplicacion() override;

    // El servicio que muestra el aviso; sin él sólo se escribe en la salida de errores.
    void FijarMensajes(CMensajes* mensajes) { mensajes_ = mensajes; }
    bool notify(QObject* receptor, QEvent* evento) override;

  private:
    void avisar(const QString& texto);

    CMensajes* mensajes_ = nullptr;
    bool avisando_ = false;
    QString ultimoAviso_;
    QElapsedTimer desdeUltimoAviso_;
};
