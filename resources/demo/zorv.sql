-- Base anfitriona de demostración: sólo la tabla que lee Calix.
CREATE TABLE contribs (
  cuit TEXT NOT NULL,
  descrip TEXT NOT NULL,
  nContrib INTEGER NOT NULL
);
INSERT INTO contribs VALUES ('30-71234567-8', 'Cooperativa de Relevamiento Ostera Ltda.', 1001);
INSERT INTO contribs VALUES ('20123456789', 'Estudio Catastral Mirandel S.R.L.', 1002);
INSERT INTO contribs VALUES ('27-28765432-1', 'Agrimensura del Valle Albarel', 1003);
